#!/usr/bin/python3
# How a tiling window manager (sway, i3) holds an X window, read from its
# `get_tree` answer on standard input: "floating WxH" or "tiled WxH", the
# size being that of the window's container, borders and title bar
# included; nothing when the window is not in the tree.
# Usage: swaymsg -t get_tree | tree_placement.py WINDOW_ID
import json
import sys


def walk(node, window, floating):
    if node.get("window") == window:
        rect = node["rect"]
        print("%s %dx%d" % ("floating" if floating else "tiled", rect["width"], rect["height"]))
    for child in node.get("nodes", []):
        walk(child, window, floating)
    for child in node.get("floating_nodes", []):
        walk(child, window, True)


walk(json.load(sys.stdin), int(sys.argv[1], 0), False)
