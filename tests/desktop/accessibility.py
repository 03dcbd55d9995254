# Reads brisko's main window through AT-SPI as a screen reader would, and
# drives its buttons by their AT-SPI actions. Exit status 0 when all holds.
# Usage: accessibility.py PID
import sys
import time

import pyatspi

pid = int(sys.argv[1])
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def wait_for(condition, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        try:
            if condition():
                return True
        except Exception:
            pass
        time.sleep(0.1)
    return False


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def role(node):
    return node.getRole()


def states(node):
    return node.getState()


def text_of(node):
    return node.queryText().getText(0, -1)


def act(node, name):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i).lower() == name:
            return actions.doAction(i)
    raise AssertionError("no action %r on %r: %r" % (name, node.name,
                         [actions.getName(i) for i in range(actions.nActions)]))


def action_names(node):
    actions = node.queryAction()
    return sorted(actions.getName(i).lower() for i in range(actions.nActions))


if not wait_for(lambda: application() is not None and application().childCount > 0, 20):
    print("FAIL brisko %d is not on the accessibility bus" % pid)
    sys.exit(1)

app = application()
frames = [w for w in app if w is not None and states(w).contains(pyatspi.STATE_SHOWING)]
check(len(frames) == 1, "one window shows (%d)" % len(frames))
window = frames[0]
check(window.name == "Brisko 電卓", "the window is named Brisko 電卓 (%r)" % window.name)
# What shows: Qt lists hidden widgets too (the toolbar's overflow button).
nodes = [n for n in walk(window) if states(n).contains(pyatspi.STATE_SHOWING)]


toolbars = [n for n in nodes if role(n) == pyatspi.ROLE_TOOL_BAR]
check(len(toolbars) == 1 and toolbars[0].name == "ツールバー", "one tool bar named ツールバー")
toolbar_nodes = [n for n in walk(toolbars[0]) if states(n).contains(pyatspi.STATE_SHOWING)]
controls = [n for n in nodes if n not in toolbar_nodes]


def named(name, roles):
    found = [n for n in controls if n.name == name and role(n) in roles]
    check(len(found) == 1, "%s: one %s, found %d" % (name, "/".join(str(r) for r in roles), len(found)))
    return found[0] if found else None


editor = named("式のエディタ", (pyatspi.ROLE_TEXT,))
answer = named("計算結果", (pyatspi.ROLE_TEXT,))
equals = named("全部計算", (pyatspi.ROLE_PUSH_BUTTON,))
named("終了", (pyatspi.ROLE_PUSH_BUTTON,))
named("ﾒﾆｭｰ", (pyatspi.ROLE_PUSH_BUTTON,))
for n in nodes:
    if role(n) in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX):
        check(n.name != "", "every text field and button has a name (%s %r)" % (n.getRoleName(), n.name))

buttons = [n for n in toolbar_nodes if role(n) in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX)]
expected = ["終了", "消去", "現在行を計算", "全部計算", "変数ﾃｰﾌﾞﾙを表示", "変数をｸﾘｱ",
            "自動的に変数を定義", "変数を使う", "変数の定義時に入力",
            "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから入力", "結果をｸﾘｯﾌﾟﾎﾞｰﾄﾞに出力", "インフォメーション"]
check([b.name for b in buttons] == expected, "the toolbar's buttons by name: %s" % [b.name for b in buttons])
options = expected[6:9]
for b in buttons:
    is_option = b.name in options
    want = pyatspi.ROLE_CHECK_BOX if is_option else pyatspi.ROLE_PUSH_BUTTON
    check(role(b) == want, "%s is a %s (%s)" % (b.name, "toggle" if is_option else "push button", b.getRoleName()))
    check(("toggle" in action_names(b)) == is_option, "%s: actions %s" % (b.name, action_names(b)))

by_name = dict((b.name, b) for b in buttons)
if failures or not (editor and answer and equals):
    sys.exit(1)

# Pressing 消去 empties the editor and leaves the button up.
editor.queryEditableText().setTextContents("1+2")
check(wait_for(lambda: text_of(editor) == "1+2"), "the editor takes a text over AT-SPI")
erase = by_name["消去"]
act(erase, "press")
check(wait_for(lambda: text_of(editor) == ""), "press 消去: the editor is empty")
time.sleep(0.5)
s = states(erase)
check(not s.contains(pyatspi.STATE_CHECKED) and not s.contains(pyatspi.STATE_PRESSED)
      and not s.contains(pyatspi.STATE_CHECKABLE), "消去 is not stuck down")

# An option toggled over AT-SPI is the option: on, variables work; off again.
use = by_name["変数を使う"]
check(not states(use).contains(pyatspi.STATE_CHECKED), "変数を使う starts off")
act(use, "toggle")
check(wait_for(lambda: states(use).contains(pyatspi.STATE_CHECKED)), "toggle 変数を使う: checked")
editor.queryEditableText().setTextContents("v := 6; v * 7")
wait_for(lambda: text_of(editor) == "v := 6; v * 7")
act(equals, "press")
check(wait_for(lambda: text_of(answer) == "42"), "with variables on, ＝ answers 42 (%r)" % text_of(answer))
act(use, "press")
check(wait_for(lambda: not states(use).contains(pyatspi.STATE_CHECKED)), "press 変数を使う again: unchecked")
act(by_name["全部計算"], "press")
check(wait_for(lambda: text_of(answer) == "Illegal Variable"),
      "with variables off, 全部計算 answers Illegal Variable (%r)" % text_of(answer))

sys.exit(1 if failures else 0)
