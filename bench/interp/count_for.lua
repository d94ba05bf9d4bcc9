-- Empty counting loop as a numeric for (args: turns, step; turns a multiple
-- of step). Prints the turns.
local n, step = tonumber(arg[1]), tonumber(arg[2])
for _ = 0, n - 1, step do end
print(n)
