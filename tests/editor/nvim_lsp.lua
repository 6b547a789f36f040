-- Drives nork lsp from Neovim's built-in client in the current directory and
-- writes what came back to lsp_e2e.out, one finding a line. NORK_E2E names
-- the project: "c" (the C example) or "calc" (the desk calculator of
-- tests/editor/calc, three documents).
local out = {}
local function say(line) table.insert(out, line) end
local client_id

local function attach()
  vim.lsp.buf_attach_client(0, client_id)
end

local function open(file)
  vim.cmd('edit ' .. file)
  attach()
end

local function request(method, line, character)
  local params = { textDocument = { uri = vim.uri_from_bufnr(0) },
                   position = { line = line - 1, character = character or 8 },
                   context = { includeDeclaration = true } }
  local answers = vim.lsp.buf_request_sync(0, method, params, 20000)
  for _, answer in pairs(answers or {}) do return answer.result end
end

local function place(location)
  return vim.fn.fnamemodify(vim.uri_to_fname(location.uri), ':t') .. ':' .. (location.range.start.line + 1)
end

local function places(what, locations)
  local found = {}
  for _, location in ipairs(locations or {}) do table.insert(found, place(location)) end
  say(what .. ' ' .. table.concat(found, ' '))
end

-- Waits for the diagnostics of the current buffer and tells them.
local function diagnostics()
  vim.wait(20000, function() return #vim.diagnostic.get(0) > 0 end, 20)
  local file = vim.fn.expand('%:t')
  for _, d in ipairs(vim.diagnostic.get(0)) do
    say('diagnostic ' .. file .. ':' .. (d.lnum + 1) .. ' ' .. d.message)
  end
end

local function hover(line, pattern)
  local result = request('textDocument/hover', line)
  local value = result and result.contents.value or ''
  say('hover ' .. (value:match(pattern) or 'none'))
end

local scenarios = {}

function scenarios.c()
  open('fibonacci.txt')
  places('definition', request('textDocument/definition', 24))  -- the slot "Print the table"
  hover(20, '\n(static [^\n]*)')  -- the slot "Functions"
  -- typing: the stub of line 70 gets another name; the slot at line 24 is open
  vim.api.nvim_buf_set_text(0, 69, 5, 69, 10, { 'Show' })
  diagnostics()
end

function scenarios.calc()
  open('calc.txt')
  -- The twins of the slot "Includes", one in each document; the jump to the
  -- lexer's, whose references lead back to the slot.
  local twins = request('textDocument/definition', 11)
  places('definition', twins)
  vim.lsp.util.jump_to_location(twins[2], 'utf-16')
  attach()
  say('at ' .. vim.fn.expand('%:t') .. ':' .. vim.fn.line('.'))
  places('references', request('textDocument/references', vim.fn.line('.')))
  -- Three levels: the line, its evaluation, its error message.
  open('calc.txt')
  hover(20, '\n( *fprintf[^\n]*)')
  -- From a slot of the parser to its stub, and from the stub's END line
  -- back to the stub.
  open('parser.txt')
  local term = request('textDocument/definition', 38)
  places('definition', term)
  vim.lsp.util.jump_to_location(term[1], 'utf-16')
  local last = vim.fn.search('ENDOF Parse a term')
  places('definition from ' .. last, request('textDocument/definition', last))
  -- Typing another name into a stub: its slot is open, the stub unused.
  local apply = vim.fn.search('^/\\*\\*\\* Apply a product')
  vim.api.nvim_buf_set_text(0, apply - 1, 13, apply - 1, 20, { 'quotient' })
  diagnostics()
end

local ok, err = pcall(function()
  client_id = vim.lsp.start_client({ name = 'nork', cmd = { vim.env.NORK_COMMAND, 'lsp' },
                                     root_dir = vim.fn.getcwd() })
  local client = vim.lsp.get_client_by_id(client_id)
  if not vim.wait(20000, function() return client.initialized end, 20) then
    say('not initialized')
    return
  end
  scenarios[vim.env.NORK_E2E]()
end)
if not ok then say('error ' .. tostring(err)) end
local f = io.open('lsp_e2e.out', 'w')
f:write(table.concat(out, '\n') .. '\n')
f:close()
vim.cmd('qall!')
