-- Opens the C example in Neovim with nork lsp attached, asks for a
-- definition and a hover, breaks a name while typing, and writes what came
-- back to lsp_e2e.out, one finding a line.
local out = {}
local function say(line) table.insert(out, line) end
local function finish()
  local f = io.open('lsp_e2e.out', 'w')
  f:write(table.concat(out, '\n') .. '\n')
  f:close()
  vim.cmd('qall!')
end
local ok, err = pcall(function()
  vim.cmd('edit fibonacci.txt')
  local id = vim.lsp.start_client({ name = 'nork', cmd = { vim.env.NORK_TOOL, 'lsp' }, root_dir = vim.fn.getcwd() })
  vim.lsp.buf_attach_client(0, id)
  local client = vim.lsp.get_client_by_id(id)
  if not vim.wait(20000, function() return client.initialized end, 20) then say('not initialized') return end
  local uri = vim.uri_from_bufnr(0)
  -- the slot "Print the table" at line 24
  local at = { textDocument = { uri = uri }, position = { line = 23, character = 10 } }
  local def = vim.lsp.buf_request_sync(0, 'textDocument/definition', at, 20000)
  for _, answer in pairs(def or {}) do
    for _, location in ipairs(answer.result or {}) do
      say('definition ' .. vim.fn.fnamemodify(vim.uri_to_fname(location.uri), ':t') .. ':' .. (location.range.start.line + 1))
    end
  end
  at.position.line = 19  -- the slot "Functions"
  local hover = vim.lsp.buf_request_sync(0, 'textDocument/hover', at, 20000)
  for _, answer in pairs(hover or {}) do
    local value = answer.result and answer.result.contents.value or ''
    say('hover ' .. (value:match('\n(static [^\n]*)') or 'none'))
  end
  -- typing: the stub of line 70 gets another name; the slot at line 24 is open
  vim.api.nvim_buf_set_text(0, 69, 5, 69, 10, { 'Show' })
  vim.wait(20000, function() return #vim.diagnostic.get(0) > 0 end, 20)
  for _, d in ipairs(vim.diagnostic.get(0)) do
    say('diagnostic ' .. (d.lnum + 1) .. ' ' .. d.message)
  end
end)
if not ok then say('error ' .. tostring(err)) end
finish()
