-- Counting loop as idiomatic Lua: a numeric for on locals (the control
-- variable and the sum), Lua's fastest form of loop (i). Prints the sum.
local sum = 0
for i = 0, 100000000 - 1 do
    sum = sum + (i & 7)
end
print(sum)
