-- Sieve of primes below 1,000,000, repeated 10 times: the same shape as
-- sieve.qasm (globals, while loops, a table of 0/1 cells indexed from 0).
-- Prints the number of primes.
marks = {}
rep = 0
while rep < 10 do
    i = 0
    while i < 1000000 do
        marks[i] = 0
        i = i + 1
    end
    i = 2
    while i * i < 1000000 do
        if marks[i] == 0 then
            j = i * i
            while j < 1000000 do
                marks[j] = 1
                j = j + i
            end
        end
        i = i + 1
    end
    count = 0
    i = 2
    while i < 1000000 do
        if marks[i] == 0 then
            count = count + 1
        end
        i = i + 1
    end
    rep = rep + 1
end
print(count)
