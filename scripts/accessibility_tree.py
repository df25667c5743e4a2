#!/usr/bin/python3
"""Reads the running Quorvane over AT-SPI, as a screen reader does (run by
scripts/check-accessibility.sh). Prints every window's controls with their
role, name and states and checks what a screen reader needs:
- every edit box and list has a name of its own;
- the main window is a frame named "Quorvane", the start notice a dialog
  named for what it is;
- the data grid is a table named "Data" whose column headers are "Address"
  and "Value" and whose first row is the first row of values: once the
  poller has read the slave (SLAVE_PORT, a Modbus TCP slave on 127.0.0.1
  whose holding register i holds 1000 + i), a value cell is read with its
  value and its address;
- the write editor, opened by "Write Data To Slave", is a dialog named
  "Modbus Write", and once closed (Escape) it is no longer among the
  program's windows on the screen.
Presses buttons through AT-SPI as a screen reader's user does, and exits 1
when anything is amiss."""
import os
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


def find(app, role, name):
    for window in app:
        if window is None:
            continue
        for node in pyatspi.findAllDescendants(window, lambda n: n.getRoleName() == role and n.name == name):
            return node
    return None


def press(app, name, role="push button"):
    node = find(app, role, name)
    if node is None:
        return False
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Toggle", "toggle"):
            action.doAction(i)
            return True
    return False


def windows_shown(app):
    """The program's windows on the screen: (role, name) pairs."""
    shown = []
    for window in app:
        if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
            shown.append((window.getRoleName(), window.name))
    return shown


def wait_for(condition, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        try:
            if condition():
                return True
        except Exception:  # a node gone meanwhile
            pass
        time.sleep(0.2)
    return False


def check_windows(app, expected, when, problems):
    shown = sorted(windows_shown(app))
    print(f"windows {when}: " + ", ".join(f"{role} \"{name}\"" for role, name in shown))
    if shown != sorted(expected):
        problems.append(f"windows {when}: {shown}, expected {sorted(expected)}")


def check_grid(app, problems):
    """The data grid as a table, its first value read with its address."""
    grid = find(app, "table", "Data")
    if grid is None:
        problems.append("no table named \"Data\"")
        return
    table = grid.queryTable()
    headings = [table.getColumnDescription(c) for c in range(table.nColumns)]
    headers = [table.getColumnHeader(c).name for c in range(min(2, table.nColumns))]
    print(f"table \"Data\": {table.nRows} rows, {table.nColumns} columns headed {headings[:4]}...")
    if table.nRows != 25:
        problems.append(f"the data grid has {table.nRows} rows, not 25 (its headings counted as a row?)")
    if headings[:2] != ["Address", "Value"] or headers != ["Address", "Value"]:
        problems.append(f"the data grid's column headers are {headers} / {headings[:2]}")

    def first_value():
        cell = table.getAccessibleAt(0, 1)
        return cell.name == "1000" and cell
    if not wait_for(first_value):
        cell = table.getAccessibleAt(0, 1)
        problems.append(f"the first value cell reads \"{cell.name}\", not the slave's 1000")
        return
    address = table.getAccessibleAt(0, 0)
    cell = table.getAccessibleAt(0, 1)
    print(f"first value cell: {cell.getRoleName()} \"{cell.name}\", described \"{cell.description}\"; "
          f"address cell \"{address.name}\"")
    if address.name != "400001" or cell.description != "Address 400001":
        problems.append(f"the first value is not tied to its address: \"{address.name}\", \"{cell.description}\"")


def connect(app, port, problems):
    """Polls the slave over TCP, reads the grid, opens and closes the write
    editor, and disconnects."""
    press(app, "ModbusTCP", "check box")
    field = find(app, "text", "Port Nr")
    if field is None:
        problems.append("no field named \"Port Nr\"")
        return
    field.queryEditableText().setTextContents(port)
    if not press(app, "Connect") or not wait_for(
            lambda: find(app, "push button", "Disconnect").getState().contains(pyatspi.STATE_ENABLED)):
        problems.append("Connect did not start polling")
        return
    print(f"connected to the slave on port {port}")
    check_grid(app, problems)
    main = ("frame", "Quorvane")
    editor = ("dialog", "Modbus Write")
    if press(app, "Write Data To Slave") and wait_for(lambda: editor in windows_shown(app)):
        check_windows(app, [main, editor], "with the write editor open", problems)
        time.sleep(0.5)
        pyatspi.Registry.generateKeyboardEvent(0xFF1B, None, pyatspi.KEY_SYM)  # Escape
        wait_for(lambda: editor not in windows_shown(app))
        check_windows(app, [main], "after Escape closed the write editor", problems)
        gone = all(window is None or window.name != "Modbus Write" for window in app)
        print("the write editor " + ("has left the tree" if gone else "is in the tree, not showing"))
    else:
        problems.append("the write editor did not come up")
    press(app, "Disconnect")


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
    main = ("frame", "Quorvane")
    check_windows(app, [main, ("dialog", "Quorvane start notice")], "at start", problems)
    if press(app, "I understand and agree"):
        wait_for(lambda: len(windows_shown(app)) == 1)
        print("pressed \"I understand and agree\" through AT-SPI")
        check_windows(app, [main], "after it", problems)
    else:
        problems.append("\"I understand and agree\" could not be pressed")
    port = os.environ.get("SLAVE_PORT")
    if port:
        connect(app, port, problems)
    print()
    for problem in sorted(set(problems)):
        print("PROBLEM: " + problem)
    print("every check passed" if not problems else f"{len(set(problems))} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
