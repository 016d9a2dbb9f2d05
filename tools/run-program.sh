#!/bin/bash
# The window is not there yet: `make run` builds only.
echo "Built build/win64/TxtDedup.exe's libraries; the program's window is not built yet."
