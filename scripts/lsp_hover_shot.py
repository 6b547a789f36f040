#!/usr/bin/env python3
"""Makes the README's picture of a hover in the editor (docs/lsp-hover.png).

    scripts/lsp_hover_shot.py NORK_COMMAND OUT.png

Opens the C example in Neovim inside a detached tmux session of its own,
with `NORK_COMMAND lsp` attached (NORK_DIR is the command's directory, where the
build puts the message file), hovers the slot "Functions", captures the pane
with its colours (tmux capture-pane -e -p) and draws the cells into a PNG.
Needs nvim, tmux, python3 with PIL (Debian python3-pil) and the font DejaVu
Sans Mono (fonts-dejavu-core). Nothing of the build or the tests needs it.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFont

COLUMNS, ROWS = 92, 30
SOCKET = "nork-hover-shot-%d" % os.getpid()  # a tmux server of our own

INIT_LUA = r"""
vim.o.number = true
vim.o.termguicolors = false
vim.o.laststatus = 0
vim.o.ruler = false
vim.o.showmode = false
vim.cmd([[
  highlight LineNr ctermfg=248
  highlight NormalFloat ctermfg=235 ctermbg=254
  highlight FloatBorder ctermfg=244 ctermbg=254
]])
vim.lsp.handlers['textDocument/hover'] =
  vim.lsp.with(vim.lsp.handlers.hover, { border = 'rounded', max_width = 70 })
vim.api.nvim_create_autocmd('VimEnter', { callback = function()
  local id = vim.lsp.start_client({ name = 'nork', cmd = { vim.env.NORK_COMMAND, 'lsp' },
                                    root_dir = vim.fn.getcwd() })
  vim.lsp.buf_attach_client(0, id)
  local client = vim.lsp.get_client_by_id(id)
  vim.wait(10000, function() return client.initialized end, 20)
  vim.cmd('normal! 12zt')
  vim.api.nvim_win_set_cursor(0, { 20, 8 })  -- the slot "Functions"
  vim.lsp.buf.hover()
end })
"""

# The 16 colours of a light terminal theme, then the 6x6x6 cube and greys.
BASE16 = [
    (0x24, 0x29, 0x2E), (0xCF, 0x22, 0x2E), (0x11, 0x63, 0x29), (0x8A, 0x66, 0x00),
    (0x05, 0x50, 0xAE), (0x82, 0x50, 0xDF), (0x1B, 0x7C, 0x83), (0x6E, 0x77, 0x81),
    (0x57, 0x60, 0x6A), (0xA4, 0x0E, 0x26), (0x1A, 0x7F, 0x37), (0x63, 0x3C, 0x01),
    (0x02, 0x69, 0xDA), (0x8A, 0x63, 0xD2), (0x31, 0x92, 0xAA), (0x8C, 0x95, 0x9F),
]
FOREGROUND = (0x24, 0x29, 0x2E)
BACKGROUND = (0xFF, 0xFF, 0xFF)


def palette(n):
    if n < 16:
        return BASE16[n]
    if n < 232:
        n -= 16
        level = [0, 95, 135, 175, 215, 255]
        return (level[n // 36], level[n // 6 % 6], level[n % 6])
    grey = 8 + 10 * (n - 232)
    return (grey, grey, grey)


def cells(capture):
    """The pane as rows of (character, foreground, background, bold)."""
    rows = []
    for line in capture.split("\n")[:ROWS]:
        fg, bg, bold, reverse = None, None, False, False
        row = []
        for token in re.split(r"(\x1b\[[0-9;]*m)", line):
            if not token.startswith("\x1b["):
                for ch in token:
                    f, b = (bg, fg) if reverse else (fg, bg)
                    row.append((ch, f or (BACKGROUND if reverse else FOREGROUND),
                                b or (FOREGROUND if reverse else BACKGROUND), bold))
                continue
            codes = [int(c) if c else 0 for c in token[2:-1].split(";")]
            i = 0
            while i < len(codes):
                c = codes[i]
                if c == 0:
                    fg, bg, bold, reverse = None, None, False, False
                elif c == 1:
                    bold = True
                elif c == 22:
                    bold = False
                elif c == 7:
                    reverse = True
                elif c == 27:
                    reverse = False
                elif 30 <= c <= 37:
                    fg = palette(c - 30)
                elif 90 <= c <= 97:
                    fg = palette(c - 90 + 8)
                elif 40 <= c <= 47:
                    bg = palette(c - 40)
                elif 100 <= c <= 107:
                    bg = palette(c - 100 + 8)
                elif c == 39:
                    fg = None
                elif c == 49:
                    bg = None
                elif c in (38, 48) and i + 1 < len(codes):
                    if codes[i + 1] == 5 and i + 2 < len(codes):
                        colour = palette(codes[i + 2])
                        i += 2
                    elif codes[i + 1] == 2 and i + 4 < len(codes):
                        colour = tuple(codes[i + 2:i + 5])
                        i += 4
                    else:
                        colour = None
                    if c == 38:
                        fg = colour
                    else:
                        bg = colour
                i += 1
        rows.append(row)
    return rows


def render(rows, out):
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 14)
    bold_font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 14)
    width = round(font.getlength("M"))
    height = 18
    image = Image.new("RGB", (COLUMNS * width + 16, ROWS * height + 16), BACKGROUND)
    draw = ImageDraw.Draw(image)
    for y, row in enumerate(rows):
        for x, (ch, fg, bg, bold) in enumerate(row[:COLUMNS]):
            left, top = 8 + x * width, 8 + y * height
            if bg != BACKGROUND:
                draw.rectangle([left, top, left + width - 1, top + height - 1], fill=bg)
            if ch != " ":
                draw.text((left, top + 1), ch, fill=fg, font=bold_font if bold else font)
    image.convert("P", palette=Image.ADAPTIVE, colors=32).save(out, optimize=True)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tool, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "c")
    work = tempfile.mkdtemp(prefix="nork-hover-shot-")
    try:
        for name in ("NORK.INI", "fibonacci.txt"):
            shutil.copy(os.path.join(examples, name), work)
        with open(os.path.join(work, "init.lua"), "w") as f:
            f.write(INIT_LUA)
        env = dict(os.environ, NORK_COMMAND=tool, NORK_DIR=os.path.dirname(tool),
                   TERM="xterm-256color", HOME=work, XDG_STATE_HOME=os.path.join(work, "state"))
        tmux = ["tmux", "-L", SOCKET, "-f", "/dev/null"]
        subprocess.run(tmux + ["new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS), "-c",
                               work, "nvim --clean -n -u init.lua fibonacci.txt"],
                       env=env, check=True)
        try:
            capture = ""
            deadline = time.time() + 20
            while time.time() < deadline:
                time.sleep(0.3)
                capture = subprocess.run(tmux + ["capture-pane", "-e", "-p"], env=env,
                                         capture_output=True, text=True).stdout
                if "modules: fib.c" in capture:
                    time.sleep(0.5)  # the float's last redraw
                    capture = subprocess.run(tmux + ["capture-pane", "-e", "-p"], env=env,
                                             capture_output=True, text=True).stdout
                    break
            else:
                sys.exit("no hover came up:\n" + capture)
        finally:
            subprocess.run(tmux + ["kill-server"], env=env)
        render(cells(capture), out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
