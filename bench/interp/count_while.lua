-- Empty counting loop as a while on a local (args: turns, step; turns a
-- multiple of step). Prints the final count.
local n, step = tonumber(arg[1]), tonumber(arg[2])
local i = 0
while i < n do i = i + step end
print(i)
