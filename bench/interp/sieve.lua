-- Sieve of primes below n, repeated r times (args: n, r): the shape of
-- bench/vm/sieve.qasm on locals and a local table of 0/1 cells.
local n, r = tonumber(arg[1]), tonumber(arg[2])
local marks = {}
local rep, i, j, count = 0, 0, 0, 0
while rep < r do
    i = 0
    while i < n do marks[i] = 0; i = i + 1 end
    i = 2
    while i * i < n do
        if marks[i] == 0 then
            j = i * i
            while j < n do marks[j] = 1; j = j + i end
        end
        i = i + 1
    end
    count = 0
    i = 2
    while i < n do
        if marks[i] == 0 then count = count + 1 end
        i = i + 1
    end
    rep = rep + 1
end
print(count)
