-- Counting loop as idiomatic Lua: a numeric for, whose control variable is a
-- local by the language's rule; the sum stays a global as in loop.qasm.
sum = 0
for i = 0, 100000000 - 1 do
    sum = sum + (i & 7)
end
print(sum)
