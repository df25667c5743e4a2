#!/usr/bin/python3
"""Reads the running Quorvane over AT-SPI, as a screen reader does (run by
scripts/check-accessibility.sh). Prints every window's controls with their
role, name and states; presses "I understand and agree" through AT-SPI;
lists the edit boxes and lists that have no name, or share one; exits 1
when there are any."""
import sys
import time

import pyatspi

TABLE_CHILDREN = 30
FIELDS = {"text", "entry", "password text", "combo box", "spin button"}
STATES = {
    pyatspi.STATE_ENABLED: "enabled",
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_READ_ONLY: "read-only",
    pyatspi.STATE_EDITABLE: "editable",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_SHOWING: "showing",
}


def find_program(seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and "Quorvane" in (app.name or "") and app.childCount > 1:
                return app
        time.sleep(0.5)
    return None


def walk(node, depth=0, found=None):
    """Every node below node, printed; fields collected per window."""
    if found is None:
        found = []
    try:
        role = node.getRoleName()
        name = node.name or ""
        states = node.getState()
    except Exception as error:  # a node gone meanwhile
        print("  " * depth + f"(gone: {error})")
        return found
    marks = [word for state, word in STATES.items() if states.contains(state)]
    value = ""
    if role in FIELDS:
        try:
            text = node.queryText()
            value = text.getText(0, min(text.characterCount, 60))
        except NotImplementedError:
            pass
    showing = states.contains(pyatspi.STATE_SHOWING)
    print("  " * depth + f"{role}: \"{name}\"" + (f" = \"{value}\"" if value else "") + f" [{', '.join(marks)}]")
    if role in FIELDS and depth > 0 and showing:
        found.append((role, name, node))
    # Lists that are dropped down are windows of their own: not read here.
    if role == "combo box":
        return found
    # A table shows its headings and first rows; the rest is counted.
    shown = 0
    for child in node:
        if child is None:
            continue
        if role == "table" and shown >= TABLE_CHILDREN:
            print("  " * (depth + 1) + f"... {node.childCount - shown} more")
            break
        walk(child, depth + 1, found)
        shown += 1
    return found


def press(app, name):
    for window in app:
        for node in pyatspi.findAllDescendants(window, lambda n: n.getRoleName() == "push button" and n.name == name):
            action = node.queryAction()
            for i in range(action.nActions):
                if action.getName(i) in ("Press", "press", "click"):
                    action.doAction(i)
                    return True
    return False


def main():
    app = find_program()
    if app is None:
        print("Quorvane did not show up on the accessibility bus")
        return 1
    print(f"application: \"{app.name}\"")
    problems = []
    for window in app:
        print()
        fields = walk(window)
        names = [name for _, name, _ in fields]
        for role, name, _ in fields:
            if not name:
                problems.append(f"{window.name or window.getRoleName()}: a {role} has no name")
            elif names.count(name) > 1:
                problems.append(f"{window.name}: more than one field is named \"{name}\"")
    print()
    if press(app, "I understand and agree"):
        time.sleep(1)
        print("pressed \"I understand and agree\" through AT-SPI; windows now:")
        for window in app:
            enabled = window.getState().contains(pyatspi.STATE_ENABLED)
            print(f"  {window.getRoleName()}: \"{window.name}\" [{'enabled' if enabled else 'disabled'}]")
    else:
        problems.append("\"I understand and agree\" could not be pressed")
    print()
    for problem in sorted(set(problems)):
        print("PROBLEM: " + problem)
    print("every edit box and list has a name of its own" if not problems else f"{len(set(problems))} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
