-- Counting loop, the same shape as loop.qasm: globals (as the language's
-- globals), a while loop with a constant bound, the compound assignment and
-- the increment spelt out. Prints the sum.
sum = 0
i = 0
while i < 100000000 do
    sum = sum + (i & 7)
    i = i + 1
end
print(sum)
