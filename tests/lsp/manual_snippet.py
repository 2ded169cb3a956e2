#!/usr/bin/env python3
"""The Neovim set-up of the manual (docs/guide/18-editors.md), as printed,
serves tests/lsp/client.oxa: Neovim starts orvanta --lsp from the PATH and
gets the file's two errors.

usage: manual_snippet.py NVIM ORVANTA SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

nvim, orvanta, src = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
page = open(os.path.join(src, "docs", "guide", "18-editors.md"), encoding="utf-8").read()
snippet = re.search(r"```lua\n(.*?)```", page, re.S).group(1)
with tempfile.TemporaryDirectory() as home:
    init = os.path.join(home, "init.lua")
    with open(init, "w") as f:
        f.write(snippet + """
vim.defer_fn(function()
  vim.wait(10000, function() return #vim.diagnostic.get(0) >= 2 end, 50)
  io.stderr:write("errors: " .. #vim.diagnostic.get(0, { severity = vim.diagnostic.severity.ERROR }) .. "\\n")
  vim.cmd("qa!")
end, 100)
""")
    env = dict(os.environ, PATH=os.path.dirname(orvanta) + os.pathsep + os.environ["PATH"],
               XDG_STATE_HOME=home, XDG_CACHE_HOME=home, XDG_DATA_HOME=home)
    p = subprocess.run([nvim, "--headless", "--clean", "-u", init,
                        os.path.join(src, "tests", "lsp", "client.oxa")],
                       capture_output=True, text=True, timeout=60, env=env)
print(p.stderr.strip())
sys.exit(0 if "errors: 2" in p.stderr else 1)
