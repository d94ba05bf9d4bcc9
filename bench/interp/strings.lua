-- Number to text and an append, n times: the counterpart of strings.qasm.
local n = tonumber(arg[1])
local s = ""
local i = 0
while i < n do
    s = tostring(i) .. "!"
    i = i + 1
end
print(s)
