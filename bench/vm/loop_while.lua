-- Counting loop, the same shape as loop.qasm, on Lua locals: the language's
-- globals are cells at fixed places, which is what a Lua local (a register
-- at a fixed slot) is. A while loop with a constant bound, the compound
-- assignment and the increment spelt out. Prints the sum.
local sum = 0
local i = 0
while i < 100000000 do
    sum = sum + (i & 7)
    i = i + 1
end
print(sum)
