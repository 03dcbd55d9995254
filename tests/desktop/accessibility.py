# Reads brisko's windows through AT-SPI as a screen reader would, and
# drives their buttons by their AT-SPI actions. Exit status 0 when all holds.
# Usage: accessibility.py PID main   the main window, its pin and the list
#        accessibility.py PID input  the value input dialog, once it shows
#        accessibility.py PID help   the help window, once it shows
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

pid = int(sys.argv[1])
mode = sys.argv[2]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def pump():
    # Events reach their listeners from the main context.
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(condition, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        pump()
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


def showing_window(name):
    found = [w for w in application() if w is not None and w.name == name
             and states(w).contains(pyatspi.STATE_SHOWING)]
    return found[0] if len(found) == 1 else None


def named(nodes, name, roles):
    found = [n for n in nodes if n.name == name and role(n) in roles]
    check(len(found) == 1, "%s: one %s, found %d" % (name, "/".join(str(r) for r in roles), len(found)))
    return found[0] if found else None


def every_control_named(nodes):
    for n in nodes:
        if role(n) in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX):
            check(n.name != "", "every text field and button has a name (%s %r)" % (n.getRoleName(), n.name))


def click(x, y):
    # The pointer first, and only then the click; xdotool's own wait for the
    # motion never ends when the pointer is there already.
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
    wait_for(lambda: subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True,
                                    text=True).stdout.startswith("X=%d\nY=%d\n" % (x, y)), 5)
    subprocess.run(["xdotool", "click", "1"], check=True)


def pixels(extents):
    # What the screen shows there, as a checksum.
    x, y, w, h = extents
    return subprocess.run("import -window root png:- | convert png:- -crop %dx%d+%d+%d +repage rgb:- | md5sum"
                          % (w, h, x, y), shell=True, capture_output=True, text=True).stdout


def read_main_window():
    frames = [w for w in application() if w is not None and states(w).contains(pyatspi.STATE_SHOWING)]
    check(len(frames) == 1, "one window shows (%d)" % len(frames))
    window = frames[0]
    check(window.name == "Brisko 電卓", "the window is named Brisko 電卓 (%r)" % window.name)
    # What shows: Qt lists hidden widgets too (the toolbar's overflow button).
    nodes = [n for n in walk(window) if states(n).contains(pyatspi.STATE_SHOWING)]

    toolbars = [n for n in nodes if role(n) == pyatspi.ROLE_TOOL_BAR]
    check(len(toolbars) == 1 and toolbars[0].name == "ツールバー", "one tool bar named ツールバー")
    toolbar_nodes = [n for n in walk(toolbars[0]) if states(n).contains(pyatspi.STATE_SHOWING)]
    controls = [n for n in nodes if n not in toolbar_nodes]

    editor = named(controls, "式のエディタ", (pyatspi.ROLE_TEXT,))
    answer = named(controls, "計算結果", (pyatspi.ROLE_TEXT,))
    equals = named(controls, "全部計算", (pyatspi.ROLE_PUSH_BUTTON,))
    named(controls, "終了", (pyatspi.ROLE_PUSH_BUTTON,))
    named(controls, "ﾒﾆｭｰ", (pyatspi.ROLE_PUSH_BUTTON,))
    pin = named(controls, "ピン", (pyatspi.ROLE_CHECK_BOX,))
    every_control_named(nodes)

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
    if failures or not (editor and answer and equals and pin):
        return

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

    # The pin is painted on the caption; the check box lies over it. A click
    # there and the AT-SPI actions toggle it, the painted button follows,
    # and each change is told, not only there to be asked for.
    told = []

    def on_checked(event):
        if event.source is not None and event.source.name == "ピン":
            told.append(event.detail1)
    pyatspi.Registry.registerEventListener(on_checked, "object:state-changed:checked")
    pinned = lambda: states(pin).contains(pyatspi.STATE_CHECKED)
    check(not pinned(), "ピン starts off")
    check("toggle" in action_names(pin), "ピン: actions %s" % action_names(pin))
    keys = pin.queryAction().getKeyBinding(0)
    check("Ctrl+Shift+P" in keys, "ピン tells its keys (%r)" % keys)
    extents = tuple(pin.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
    check(extents[2:] == (16, 16), "ピン is the painted button's size (%r)" % (extents,))
    unpinned_pixels = pixels(extents)
    steps = [("a click on the caption's pin", lambda: click(extents[0] + 8, extents[1] + 8), True),
             ("press ピン over AT-SPI", lambda: act(pin, "press"), False),
             ("toggle ピン over AT-SPI", lambda: act(pin, "toggle"), True),
             ("press ピン again", lambda: act(pin, "press"), False)]
    pinned_pixels = None
    for what, do, now_pinned in steps:
        count = len(told)
        do()
        check(wait_for(lambda: pinned() == now_pinned), "%s: ピン %s" % (what, "checked" if now_pinned else "unchecked"))
        check(wait_for(lambda: told[count:] == [int(now_pinned)]), "%s: told by a state change (%r)" % (what, told[count:]))
        if now_pinned:
            check(wait_for(lambda: pixels(extents) != unpinned_pixels), "%s: the button shows pinned" % what)
            pinned_pixels = pinned_pixels or pixels(extents)
            check(pixels(extents) == pinned_pixels, "%s: the same pinned button each time" % what)
        else:
            check(wait_for(lambda: pixels(extents) == unpinned_pixels), "%s: the button shows unpinned" % what)
    check(states(window).contains(pyatspi.STATE_SHOWING), "the window stays through the pin's presses")

    # The variable list is named as its dialog is.
    act(by_name["変数ﾃｰﾌﾞﾙを表示"], "press")
    check(wait_for(lambda: showing_window("定数リスト") is not None), "変数ﾃｰﾌﾞﾙを表示 shows a window named 定数リスト")
    dialog = showing_window("定数リスト")
    if dialog:
        check(role(dialog) == pyatspi.ROLE_DIALOG, "定数リスト is a dialog (%s)" % dialog.getRoleName())
        lists = [n for n in dialog if n is not None and role(n) == pyatspi.ROLE_TREE]
        check([n.name for n in lists] == ["定数リスト"], "its list is named 定数リスト (%r)" % [n.name for n in lists])

    # For the value input dialog, which the next key F9 opens: a variable
    # read and not defined yet, with the options to define it and ask for it.
    for option in options:
        act(by_name[option], "toggle")
    editor.queryEditableText().setTextContents("y + 1")
    check(wait_for(lambda: text_of(editor) == "y + 1" and all(states(by_name[o]).contains(pyatspi.STATE_CHECKED)
                                                              for o in options)),
          "the options on and y + 1 in the editor")


def read_input_dialog():
    check(wait_for(lambda: showing_window("入力") is not None), "a window named 入力 shows")
    dialog = showing_window("入力")
    if not dialog:
        return
    check(role(dialog) == pyatspi.ROLE_DIALOG, "入力 is a dialog (%s)" % dialog.getRoleName())
    nodes = list(walk(dialog))
    every_control_named(nodes)
    field = named(nodes, "入力", (pyatspi.ROLE_TEXT,))
    if field:
        check(text_of(field) == "y", "its field holds the name y (%r)" % text_of(field))
    cancel = named(nodes, "ｷｬﾝｾﾙ", (pyatspi.ROLE_PUSH_BUTTON,))
    if cancel:
        act(cancel, "press")
        check(wait_for(lambda: showing_window("入力") is None), "press ｷｬﾝｾﾙ: the dialog goes")
        window = showing_window("Brisko 電卓")
        answers = [n for n in walk(window) if n.name == "計算結果" and role(n) == pyatspi.ROLE_TEXT]
        check(len(answers) == 1 and wait_for(lambda: text_of(answers[0]) == "Internal Error"),
              "the cancelled question fails the evaluation")


def read_help():
    title = "Brisko ヘルプ"
    check(wait_for(lambda: showing_window(title) is not None), "a window named %s shows" % title)
    page = showing_window(title)
    if not page:
        return
    check(role(page) == pyatspi.ROLE_DOCUMENT_FRAME, "the help is a document (%s)" % page.getRoleName())
    text = text_of(page)
    check(page.queryText().characterCount == len(text), "its text is as long as it says")
    for phrase in ("Brisko はタスクトレイに常駐する小さな電卓です。", "Ctrl+Shift+P\nピン(P)\n"):
        check(phrase in text, "its text holds %r" % phrase)
    marks = [c for c in "\ufdd0\ufdd1" if c in text]
    check(not marks, "its text has none of the marks of its tables (%r)" % marks)


if not wait_for(lambda: application() is not None and application().childCount > 0, 20):
    print("FAIL brisko %d is not on the accessibility bus" % pid)
    sys.exit(1)
{"main": read_main_window, "input": read_input_dialog, "help": read_help}[mode]()
sys.exit(1 if failures else 0)
