-- Reference for processes.qasm: WORKERS objects, each a table with its own
-- x and a coroutine that does x += 1; total++ and yields once per frame; a
-- loop resumes every object once per frame, in order. Each object runs to
-- its first yield when it is created, as a process does. Prints total
-- (WORKERS x FRAMES).
--     lua5.4 processes.lua WORKERS FRAMES
local workers = tonumber(arg[1]) or 10000
local frames = tonumber(arg[2]) or 100
local yield = coroutine.yield

total = 0
local objects = {}
for k = 1, workers do
    local self = { x = 0 }
    self.turn = coroutine.wrap(function()
        while true do
            self.x = self.x + 1
            total = total + 1
            yield()
        end
    end)
    objects[k] = self
    self.turn()
end
for frame = 2, frames do
    for k = 1, workers do
        objects[k].turn()
    end
end
print(total)
