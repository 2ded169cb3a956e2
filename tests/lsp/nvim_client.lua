-- Neovim (headless) as the language server's client: opens
-- tests/lsp/client.oxa and checks the diagnostics, a hover, a jump to a
-- definition and a completion. Run as
--   ORVANTA=... nvim --headless --clean -c "luafile nvim_client.lua" client.oxa
local failures = 0
local function check(ok, what)
  io.stderr:write((ok and "ok   " or "FAIL ") .. what .. "\n")
  if not ok then failures = failures + 1 end
end

local buf = vim.api.nvim_get_current_buf()
local id = vim.lsp.start_client({
  name = "orvanta",
  cmd = { os.getenv("ORVANTA"), "--lsp" },
  root_dir = vim.fn.getcwd(),
})
check(id ~= nil, "the server starts")
vim.lsp.buf_attach_client(buf, id)

-- Both errors arrive, each at its line (0-based here: 12 and 14).
vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 2 end, 50)
local lines = {}
for _, d in ipairs(vim.diagnostic.get(buf)) do
  if d.severity == vim.diagnostic.severity.ERROR then lines[#lines + 1] = d.lnum end
end
table.sort(lines)
check(#lines == 2 and lines[1] == 12 and lines[2] == 14,
      "two errors at lines 13 and 15, got " .. vim.inspect(lines))

local function at(line, col)
  return { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = line, character = col } }
end
local function ask(method, params)
  local replies = vim.lsp.buf_request_sync(buf, method, params, 10000)
  local r = replies and replies[id]
  return r and r.result
end

-- Hover on strlen (line 12, column 10).
local hover = ask("textDocument/hover", at(11, 10))
local text = hover and hover.contents and hover.contents.value or ""
check(text:find("int strlen(text s)", 1, true) ~= nil, "hover on strlen shows " .. vim.inspect(text))

-- Go to the definition of twice and land on its declaration.
local def = ask("textDocument/definition", at(11, 28))
if def and def.uri == nil then def = def[1] end
check(def ~= nil, "a definition of twice")
if def then
  vim.lsp.util.jump_to_location(def, "utf-16")
  local pos = vim.api.nvim_win_get_cursor(0)
  check(pos[1] == 5 and pos[2] == 4, "the jump lands on line 5, column 5, got " .. vim.inspect(pos))
end

-- Completion after the box's last ",": its attributes.
local items = ask("textDocument/completion", at(13, 55)) or {}
if items.items then items = items.items end
local labels = {}
for _, it in ipairs(items) do labels[it.label] = true end
check(labels.fill and labels.linewidth and labels.texture and not labels.startangle,
      "the box's attributes are offered")

vim.lsp.stop_client(id)
vim.cmd((failures == 0) and "qa!" or "cq!")
