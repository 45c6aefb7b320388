-- The scenes of bench_scenes.cpp through another 2D framework, for a side
-- by side comparison (bench/compare_peer.sh runs both). Same images (the
-- PNG files bench_scenes writes), same random numbers, same order of work,
-- nearest filtering like the engine's default; each frame timed from
-- building its drawing to the finished present.
--
-- Usage: love bench/peer <image-dir> [rounds] [frames] [only-scene]
--        love bench/peer frames <dir> [passes] [fullscreen]   (frames.lua)

local N = 16666

local function rng()
    local seed = 12345
    return function()
        seed = (seed * 16807) % 2147483647
        return seed / 2147483647
    end
end

local function image(path)
    local f = assert(io.open(path, "rb"))
    local bytes = f:read("*a")
    f:close()
    local data = love.image.newImageData(love.filesystem.newFileData(bytes, path))
    return love.graphics.newImage(data)
end

local function median(t, q)
    local s = {}
    for i = 1, #t do s[i] = t[i] end
    table.sort(s)
    return s[math.floor(#s * (q or 0.5)) + 1] or 0
end

local function peakKb()
    local f = io.open("/proc/self/status", "r")
    if not f then return -1 end
    for line in f:lines() do
        local v = line:match("^VmHWM:%s+(%d+)")
        if v then f:close() return tonumber(v) end
    end
    f:close()
    return -1
end

local function loadavg()
    local f = io.open("/proc/loadavg", "r")
    if not f then return 0 end
    local v = tonumber(f:read("*a"):match("^(%S+)")) or 0
    f:close()
    return v
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    if args[1] == "frames" then
        require("frames").run(args, loadavg)
        return function() return 0 end
    end
    local dir = args[1] or "."
    local rounds = tonumber(args[2] or "4")
    local frames = tonumber(args[3] or "30")
    local only = args[4]
    love.graphics.setDefaultFilter("nearest", "nearest")
    local sheet = image(dir .. "/sheet.png")
    local single = image(dir .. "/single.png")
    local back = image(dir .. "/backdrop.png")
    local font = image(dir .. "/font.png")
    local quads, glyphs = {}, {}
    for f = 0, 63 do
        quads[f] = love.graphics.newQuad((f % 8) * 32, math.floor(f / 8) * 32, 32, 32, 256, 256)
    end
    for g = 0, 95 do
        glyphs[g] = love.graphics.newQuad((g % 16) * 32, math.floor(g / 16) * 32, 32, 32, 512, 192)
    end
    local gradient = love.graphics.newMesh({
        {0, 0, 0, 0, 20 / 255, 30 / 255, 80 / 255, 1}, {800, 0, 1, 0, 20 / 255, 30 / 255, 80 / 255, 1},
        {800, 600, 1, 1, 0, 0, 0, 1}, {0, 600, 0, 1, 0, 0, 0, 1}}, "fan", "static")
    local batch = love.graphics.newSpriteBatch(sheet, N, "static")

    -- One sprite's numbers, drawn in the order bench_scenes draws them.
    local function sprite(r)
        local x, y = r() * 800, r() * 600
        local frame = math.floor(r() * 64)
        local rot, scale = r() * 360, 0.5 + r()
        return x, y, frame, rot, scale, 128 + r() * 127, 128 + r() * 127, 128 + r() * 127
    end

    local function sprites(img)
        local r = rng()
        for i = 1, N do
            local x, y, frame, rot, scale, cr, cg, cb = sprite(r)
            love.graphics.setColor(cr / 255, cg / 255, cb / 255, 1)
            if img == sheet then
                love.graphics.draw(sheet, quads[frame], x, y, math.rad(rot), scale, scale, 16, 16)
            else
                love.graphics.draw(img, x, y, math.rad(rot), scale, scale, 16, 16)
            end
        end
        love.graphics.setColor(1, 1, 1, 1)
    end

    local function fillBatch()
        batch:clear()
        local r = rng()
        for i = 1, N do
            local x, y, frame, rot, scale, cr, cg, cb = sprite(r)
            batch:setColor(cr / 255, cg / 255, cb / 255, 1)
            batch:add(quads[frame], x, y, math.rad(rot), scale, scale, 16, 16)
        end
        batch:flush()
    end

    local tick = 0
    local function menu()
        tick = tick + 1
        love.graphics.setColor(1, 1, 1, 1)
        love.graphics.draw(gradient)
        love.graphics.setColor(1, 1, 1, 0.6)
        love.graphics.draw(back, 400, 300, 0, 1.25, 1.25, 512, 512)
        for g = 0, 19 do
            local x, y = 130 + (g % 4) * 180, 110 + math.floor(g / 4) * 90
            love.graphics.setColor(40 / 255, 60 / 255, 120 / 255, 0.8)
            love.graphics.rectangle("fill", x - 80, y - 30, 160, 60)
            love.graphics.setColor(90 / 255, 120 / 255, 200 / 255, 1)
            love.graphics.rectangle("fill", x - 75, y - 26, 150, 8)
            love.graphics.setColor(250 / 255, 200 / 255, 60 / 255, 1)
            love.graphics.rectangle("fill", x - 72, y - 4, 24, 24)
        end
        love.graphics.setColor(1, 80 / 255, 80 / 255, 1)
        love.graphics.circle("fill", 700, 520, 40, 36)
        love.graphics.setColor(1, 1, 1, 1)
        for i = 0, 19 do
            love.graphics.draw(font, glyphs[(i * 7) % 96], 60 + i * 16, 560, 0, 1, 1, 16, 16)
        end
        for i = 0, 14 do
            love.graphics.draw(sheet, quads[i], 60 + i * 48, 40, math.rad(tick * 3 + i * 24), 1, 1, 16, 16)
        end
    end

    local scenes = {
        {name = "sprites", build = function() sprites(sheet) end},
        {name = "sprites-once", build = function() love.graphics.draw(batch) end, once = true},
        {name = "single-image", build = function() sprites(single) end},
        {name = "menu", build = menu},
        {name = "menu-60hz", build = menu, paced = true},
        {name = "empty-60hz", build = function() end, paced = true},
    }

    local function frame(build)
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(10 / 255, 10 / 255, 30 / 255, 1)
        build()
        love.graphics.present()
    end

    local load0 = loadavg()
    io.write(string.format("peer scenes: %d rounds x %d frames, %s, load average %.2f\n", rounds, frames,
                           love.getVersion and table.concat({love.getVersion()}, ".", 1, 3) or "?", load0))
    local all = {}
    for round = 1, rounds do
        for _, s in ipairs(scenes) do
            if not only or only == s.name then
                if s.once then fillBatch() end
                for i = 1, 3 do frame(s.build) end
                local t = {}
                if s.paced then
                    local n = frames * 4
                    local c0, w0 = os.clock(), love.timer.getTime()
                    local due = w0
                    for i = 1, n do
                        frame(s.build)
                        due = due + 1 / 60
                        local wait = due - love.timer.getTime()
                        if wait > 0 then love.timer.sleep(wait) end
                    end
                    t[1] = (os.clock() - c0) / (love.timer.getTime() - w0) * 100
                else
                    for i = 1, frames do
                        local t0 = love.timer.getTime()
                        frame(s.build)
                        t[#t + 1] = (love.timer.getTime() - t0) * 1000
                    end
                end
                all[s.name] = all[s.name] or {}
                for _, v in ipairs(t) do table.insert(all[s.name], v) end
                io.write(string.format("round %d %-13s %s %8.2f\n", round, s.name, s.paced and "cpu%" or "ms  ", median(t)))
                io.flush()
            end
        end
    end
    io.write(string.format("load average %.2f before, %.2f after; peak resident memory %.1f MiB\n", load0, loadavg(),
                           peakKb() / 1024))
    for _, s in ipairs(scenes) do
        local t = all[s.name]
        if t then
            if s.paced then
                io.write(string.format("%-13s process CPU at 60 Hz: median %6.1f %%  p90 %6.1f %% of one core (per round)\n",
                                       s.name, median(t), median(t, 0.9)))
            else
                io.write(string.format("%-13s median %7.2f ms  p90 %7.2f ms per frame\n", s.name, median(t), median(t, 0.9)))
            end
        end
    end
    io.flush()
    return function() return 0 end
end
