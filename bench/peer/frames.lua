-- Replays the game's recorded frames (written by bench_frames) through the
-- peer framework: every draw record becomes the call a game written for it
-- would make (an image through a quad, a uniform shape as a rectangle,
-- ellipse or polygon, a two-colour shape as a mesh), in the same order,
-- with the same blend changes, on a window of the recorded size. Each frame
-- is timed from the first call to the finished present, like bench_scenes.
--
-- Then draws each screen's frames at 60 a second, as a game's loop would,
-- and prints the process's CPU share of one core.
--
-- Usage: love bench/peer frames <dir> [passes] [fullscreen|window] [paced-seconds]

local M = {}

local function quantile(t, q)
    local s = {}
    for i = 1, #t do s[i] = t[i] end
    table.sort(s)
    return s[math.min(#s, math.floor(#s * q) + 1)] or 0
end

-- Image slots: texture, side, frame count, frames per row, cell as a
-- fraction of the side, cell size per unit of draw size.
local function loadImages(dir)
    local images = {}
    for line in io.lines(dir .. "/images.txt") do
        local slot, side, frames, perRow, wz, scaled = line:match("(%S+) (%S+) (%S+) (%S+) (%S+) (%S+)")
        slot = tonumber(slot)
        local f = assert(io.open(dir .. "/slot" .. slot .. ".png", "rb"))
        local bytes = f:read("*a")
        f:close()
        local img = love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(bytes, "slot.png")))
        img:setFilter("nearest", "nearest")
        images[slot] = {img = img, side = tonumber(side), frames = tonumber(frames), perRow = tonumber(perRow),
                        wz = tonumber(wz), scaled = tonumber(scaled), quads = {}}
    end
    return images
end

-- One screen's frames: {clear = {r, g, b}, records = {{kind, ...19 numbers}, ...}}.
local function loadFrames(path)
    local screen = {frames = {}}
    local frame
    for line in io.lines(path) do
        local head = line:sub(1, 5)
        if head == "scree" then
            local name, n, w, h, view = line:match("screen (%S+) (%S+) (%S+) (%S+) (%S+)")
            screen.name, screen.w, screen.h, screen.view = name, tonumber(w), tonumber(h), tonumber(view)
        elseif head == "frame" then
            local r, g, b = line:match("frame (%S+) (%S+) (%S+)")
            frame = {clear = {tonumber(r) / 255, tonumber(g) / 255, tonumber(b) / 255}, records = {}}
            screen.frames[#screen.frames + 1] = frame
        else
            local rec = {}
            for v in line:gmatch("%S+") do rec[#rec + 1] = tonumber(v) end
            frame.records[#frame.records + 1] = rec
        end
    end
    return screen
end

-- Record fields: 1 kind, 2-9 slots 1-8, 10-13 colour A (alpha, red,
-- green, blue), 14-17 colour B, 18 rotation, 19 image slot, 20 frame.
local function colour(r, base)
    local function c(v) return math.max(0, math.min(255, math.floor(v))) / 255 end
    return c(r[base + 1]), c(r[base + 2]), c(r[base + 3]), c(r[base])
end

local function uniform(r)
    for k = 10, 13 do
        if math.floor(r[k]) ~= math.floor(r[k + 4]) then return false end
    end
    return true
end

local DEG = 0.017453

-- CPU seconds this process has used (user and system), from /proc.
local ticks
local function cpuSeconds()
    if not ticks then
        local p = io.popen("getconf CLK_TCK")
        ticks = p and tonumber(p:read("*a")) or 100
        if p then p:close() end
    end
    local f = io.open("/proc/self/stat", "r")
    if not f then return 0 end
    local line = f:read("*a")
    f:close()
    -- Fields after the command name (which may hold spaces): 14 and 15 are
    -- user and system time.
    local rest = line:match("%) (.*)$") or ""
    local fields = {}
    for v in rest:gmatch("%S+") do fields[#fields + 1] = v end
    return ((tonumber(fields[12]) or 0) + (tonumber(fields[13]) or 0)) / ticks
end

function M.run(args, loadavg)
    local dir = args[2] or "."
    local passes = tonumber(args[3] or "3")
    local full = args[4] == "fullscreen"
    local images
    local shapeMesh = love.graphics.newMesh(40, "fan", "stream")
    local triMesh = love.graphics.newMesh(3, "triangles", "stream")
    local texMesh = love.graphics.newMesh(4, "fan", "stream")

    local function meshDraw(mesh, verts, texture)
        mesh:setVertices(verts)
        mesh:setDrawRange(1, #verts)
        mesh:setTexture(texture)
        love.graphics.setColor(1, 1, 1, 1)
        love.graphics.draw(mesh)
    end

    local function frameQuad(im, f)
        local q = im.quads[f]
        if not q then
            local cell = im.wz * im.side
            local col, row = f % im.perRow, math.floor(f / im.perRow)
            q = love.graphics.newQuad(col * cell, row * cell, cell, cell, im.side, im.side)
            im.quads[f] = q
        end
        return q
    end

    -- The record's image and frame (an out-of-range frame draws frame 0).
    local function imageFrame(r)
        local im = images[r[19]]
        if not im then return nil end
        local f = r[20]
        if not (f >= 0) or f > im.frames - 1 then f = 0 end
        return im, math.floor(f)
    end

    local function image(r)
        local im, f = imageFrame(r)
        if not im then return end
        local cell = im.wz * im.side
        local e, fh = r[4] * im.scaled, r[5] * im.scaled
        love.graphics.setColor(colour(r, 10))
        love.graphics.draw(im.img, frameQuad(im, f), r[2], r[3], r[18] * DEG, 2 * e / cell, -2 * fh / cell, cell / 2, cell / 2)
    end

    local function quadImage(r)
        local im, f = imageFrame(r)
        if not im then return end
        local z = im.wz
        local u0, v0 = z * (f % im.perRow), z * math.floor(f / im.perRow)
        local ar, ag, ab, aa = colour(r, 10)
        local br, bg, bb, ba = colour(r, 14)
        meshDraw(texMesh, {{r[2], r[3], u0, v0, ar, ag, ab, aa}, {r[4], r[5], u0 + z, v0, ar, ag, ab, aa},
                           {r[6], r[7], u0 + z, v0 + z, br, bg, bb, ba}, {r[8], r[9], u0, v0 + z, br, bg, bb, ba}},
                 im.img)
    end

    local function rect(r)
        local e, fh = r[4] * 0.5, r[5] * 0.5
        local rot = r[18] * DEG
        if uniform(r) then
            love.graphics.setColor(colour(r, 10))
            love.graphics.push()
            love.graphics.translate(r[2], r[3])
            if rot ~= 0 then love.graphics.rotate(rot) end
            love.graphics.rectangle("fill", -e, fh, 2 * e, -2 * fh)
            love.graphics.pop()
            return
        end
        local c, s = math.cos(rot), math.sin(rot)
        local function at(dx, dy) return r[2] + dx * c - dy * s, r[3] + dy * c + dx * s end
        local ar, ag, ab, aa = colour(r, 10)
        local br, bg, bb, ba = colour(r, 14)
        local x1, y1 = at(-e, -fh)
        local x2, y2 = at(e, -fh)
        local x3, y3 = at(e, fh)
        local x4, y4 = at(-e, fh)
        meshDraw(shapeMesh, {{x1, y1, 0, 0, ar, ag, ab, aa}, {x2, y2, 0, 0, ar, ag, ab, aa},
                             {x3, y3, 0, 0, br, bg, bb, ba}, {x4, y4, 0, 0, br, bg, bb, ba}})
    end

    local function quad(r)
        if uniform(r) then
            love.graphics.setColor(colour(r, 10))
            love.graphics.polygon("fill", r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9])
            return
        end
        local ar, ag, ab, aa = colour(r, 10)
        local br, bg, bb, ba = colour(r, 14)
        meshDraw(shapeMesh, {{r[2], r[3], 0, 0, ar, ag, ab, aa}, {r[4], r[5], 0, 0, br, bg, bb, ba},
                             {r[6], r[7], 0, 0, br, bg, bb, ba}, {r[8], r[9], 0, 0, ar, ag, ab, aa}})
    end

    local function oval(r)
        local hw, hh = r[4] / 2, r[5] / 2
        if uniform(r) then
            love.graphics.setColor(colour(r, 10))
            love.graphics.ellipse("fill", r[2], r[3], math.abs(hw), math.abs(hh), 36)
            return
        end
        local ar, ag, ab, aa = colour(r, 10)
        local br, bg, bb, ba = colour(r, 14)
        local v = {{r[2], r[3], 0, 0, ar, ag, ab, aa}}
        for k = 0, 36 do
            local a = 10 * k * DEG
            v[#v + 1] = {r[2] + math.sin(a) * hw, r[3] - math.cos(a) * hh, 0, 0, br, bg, bb, ba}
        end
        meshDraw(shapeMesh, v)
    end

    local function fan(r)
        local hw, hh, rot = r[4] / 2, r[5] / 2, r[18]
        local ar, ag, ab, aa = colour(r, 10)
        local br, bg, bb, ba = colour(r, 14)
        for k = 0, 35 do
            local a0, a1 = (10 * k - rot) * DEG, (10 * k + 10 - rot) * DEG
            if k % 2 == 0 then love.graphics.setColor(br, bg, bb, ba) else love.graphics.setColor(ar, ag, ab, aa) end
            love.graphics.polygon("fill", r[2], r[3], r[2] + math.sin(a0) * hw, r[3] - math.cos(a0) * hh,
                                  r[2] + math.sin(a1) * hw, r[3] - math.cos(a1) * hh)
        end
    end

    local function tri(r)
        if uniform(r) then
            love.graphics.setColor(colour(r, 10))
            love.graphics.polygon("fill", r[2], r[3], r[4], r[5], r[6], r[7])
            return
        end
        local ar, ag, ab, aa = colour(r, 10)
        local br, bg, bb, ba = colour(r, 14)
        meshDraw(triMesh, {{r[2], r[3], 0, 0, br, bg, bb, ba}, {r[4], r[5], 0, 0, ar, ag, ab, aa},
                           {r[6], r[7], 0, 0, ar, ag, ab, aa}})
    end

    local blends = {[1] = "alpha", [2] = "add", [3] = "add"}
    local kinds = {[1] = rect, [2] = quad, [3] = oval, [5] = fan, [6] = tri, [11] = image, [12] = quadImage,
                   [13] = image}

    local function draw(screen, frame)
        love.event.pump()
        love.graphics.origin()
        love.graphics.setBlendMode("alpha")
        love.graphics.clear(frame.clear[1], frame.clear[2], frame.clear[3], 1)
        local k = screen.w / screen.view
        love.graphics.translate(screen.w / 2, screen.h / 2)
        love.graphics.scale(k, k)
        for _, r in ipairs(frame.records) do
            local kind = r[1]
            if kind == 50 then
                local mode = blends[r[2]]
                if mode then love.graphics.setBlendMode(mode) end
            else
                local f = kinds[kind]
                if f then f(r) end
            end
        end
        love.graphics.present()
    end

    local names = {"loading", "title", "speed-menu", "round", "pause", "game-over"}
    local screens = {}
    for _, n in ipairs(names) do
        local path = dir .. "/" .. n .. ".frames"
        if io.open(path, "r") then screens[#screens + 1] = loadFrames(path) end
    end
    if #screens == 0 then error("no recorded frames in " .. dir) end
    love.window.setMode(screens[1].w, screens[1].h, {fullscreen = full, vsync = 0})
    love.graphics.setDefaultFilter("nearest", "nearest")
    images = loadImages(dir)
    local load0 = loadavg()
    local w, h = love.graphics.getDimensions()
    io.write(string.format("peer frames: %dx%d%s, %d passes, %s, load average %.2f\n", w, h,
                           full and " full screen" or "", passes, table.concat({love.getVersion()}, ".", 1, 3), load0))
    for _, s in ipairs(screens) do
        local t = {}
        for p = 1, passes do
            for i, fr in ipairs(s.frames) do
                local t0 = love.timer.getTime()
                draw(s, fr)
                if p > 1 or i > 1 then t[#t + 1] = (love.timer.getTime() - t0) * 1000 end
            end
        end
        io.write(string.format("replay %-11s median %6.2f ms  p90 %6.2f ms  p99 %6.2f ms  frames %d\n", s.name,
                               quantile(t, 0.5), quantile(t, 0.9), quantile(t, 0.99), #s.frames))
        io.flush()
    end
    -- Paced as a game is: each frame waits for its 1/60 s deadline; the
    -- process's CPU share of one core over the stretch.
    local pacedSeconds = tonumber(args[5] or "3")
    for _, s in ipairs(screens) do
        local c0, t0 = cpuSeconds(), love.timer.getTime()
        local nextAt, i = t0, 0
        while love.timer.getTime() - t0 < pacedSeconds do
            draw(s, s.frames[i % #s.frames + 1])
            i = i + 1
            nextAt = nextAt + 1 / 60
            local wait = nextAt - love.timer.getTime()
            if wait > 0 then love.timer.sleep(wait) end
        end
        io.write(string.format("paced %-11s cpu %6.1f %%\n", s.name,
                               (cpuSeconds() - c0) / (love.timer.getTime() - t0) * 100))
        io.flush()
    end
    io.write(string.format("load average %.2f before, %.2f after\n", load0, loadavg()))
    io.flush()
end

return M
