-- Ranged reads of the video: 1 MiB at a random 1 MiB-aligned offset, as a
-- player seeking through it would ask.
local size = tonumber(os.getenv("VIDEO_BYTES"))
local chunk = 1024 * 1024
math.randomseed(42)
request = function()
  local first = math.random(0, math.floor(size / chunk) - 1) * chunk
  return wrk.format("GET", nil, { ["Range"] = "bytes=" .. first .. "-" .. (first + chunk - 1) })
end
