/*
 * Gives windows, combo boxes and the program itself the names and roles that assistive technology
 * reads. NameWindow and NameControlsByTheirLabels both see to it that the factory ProgramAccess is
 * installed, which Qt asks when an object has no interface yet. Qt keeps an interface once it is
 * made, so older ones are deleted and the next query makes them anew. A window's role passes from
 * NameWindow to the factory in a dynamic property.
 */
#include "platform/widgets/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>

namespace {
// A combo box as assistive technology sees it: named by its own name (its
// label's), its value the text it shows, its children the list it drops
// down and, when the box takes typing, its edit field.
class NamedComboBox final : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            return Box()->currentText();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = Box()->view()->isVisible();
        state.editable = Box()->isEditable();
        return state;
    }

    // The list is child 0; the edit field is child 1 and exists just while the box takes typing.
    // child and indexOfChild keep to the same order.
    int childCount() const override { return Box()->lineEdit() != nullptr ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0) {
            return QAccessible::queryAccessibleInterface(Box()->view());
        }
        if (index == 1 && Box()->lineEdit() != nullptr) {
            return QAccessible::queryAccessibleInterface(Box()->lineEdit());
        }
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == nullptr) {
            return -1;
        }
        if (child->object() == Box()->view()) {
            return 0;
        }
        // Without the first test, a child that has no QObject would match a missing edit field,
        // null against null.
        return Box()->lineEdit() != nullptr && child->object() == Box()->lineEdit() ? 1 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // Either action toggles the list: it closes an open one and opens a closed one.
        if (action == showMenuAction() || action == pressAction()) {
            if (Box()->view()->isVisible()) {
                Box()->hidePopup();
            } else {
                Box()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

// Holds a QAccessible::Role as an int, written by NameWindow and read by ProgramAccess.
const char* const WindowRoleProperty = "quorvaneWindowRole";

// The program as assistive technology sees it: its windows that are on the
// screen. (Qt's own lists every window ever shown, closed ones too.)
class ShownWindows final : public QAccessibleApplication {
public:
    // The windows are gathered afresh on each call, so a child number holds only until a window is
    // shown or hidden.
    int childCount() const override { return int(Windows().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> windows = Windows();
        return index >= 0 && index < windows.size() ? windows[index] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(Windows().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    static QList<QAccessibleInterface*> Windows()
    {
        QList<QAccessibleInterface*> shown;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            // Popups and tool tips are top-level windows to Qt as well and would otherwise be
            // listed beside the real ones.
            if (window->isVisible() && window->type() != Qt::Popup && window->type() != Qt::ToolTip &&
                window->type() != Qt::Desktop) {
                if (QAccessibleInterface* root = window->accessibleRoot()) {
                    shown << root;
                }
            }
        }
        return shown;
    }
};

QAccessibleInterface* ProgramAccess(const QString& className, QObject* object)
{
    if (object == nullptr) {
        return nullptr;
    }
    // Has to come before the widget test, which would turn the application object away.
    if (object == qApp) {
        return new ShownWindows;
    }
    if (!object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    // The property alone is not enough: a widget placed inside another is no window and goes on to
    // the tests below.
    if (const QVariant role = widget->property(WindowRoleProperty); role.isValid() && widget->isWindow()) {
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    // Qt asks again with the name of each base class while it gets no answer, so classes derived
    // from QComboBox arrive here too.
    if (className == QLatin1String("QComboBox")) {
        return new NamedComboBox(static_cast<QComboBox*>(object));
    }
    return nullptr;
}

// An interface made before the program's own were there gives way to one
// of them.
void Remake(QObject* object)
{
    // The query makes an interface if there is none; that one is deleted as well, and the next
    // query asks the factories again.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void InstallProgramAccess()
{
    static const bool installed = [] {
        QAccessible::installFactory(ProgramAccess);
        // Comes after the factory is installed, or Qt's own interface could be made again.
        Remake(qApp);
        return true;
    }();
    (void)installed;
}

QString NameOfLabel(const QString& text)
{
    QString name = text.trimmed();
    // "Port:" and "Port :" both become "Port"; the second trim removes the space left before the
    // colon. Just one colon is cut.
    if (name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    return name.trimmed();
}
}  // namespace

void NameWindow(QWidget* window, WindowRole role, const QString& name)
{
    InstallProgramAccess();
    window->setAccessibleName(name);
    window->setProperty(WindowRoleProperty, static_cast<int>(role == WindowRole::Frame ? QAccessible::Window
                                                                                      : QAccessible::Dialog));
    // Comes after the property is set, because the factory reads the role when it makes the new
    // interface.
    Remake(window);
}

void NameControlsByTheirLabels(QWidget* window)
{
    InstallProgramAccess();
    // A box whose interface was made before the factory was there (while
    // its items were filled in) gets a new one.
    for (QComboBox* box : window->findChildren<QComboBox*>()) {
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box);
        // A box that already has the program's interface keeps it, so calling this again for the
        // same window replaces nothing.
        if (made != nullptr && dynamic_cast<NamedComboBox*>(made) == nullptr) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        QWidget* control = label->buddy();
        // A name the control already has wins over its label, and of two labels for one control
        // the first found counts.
        if (control != nullptr && control->accessibleName().isEmpty()) {
            control->setAccessibleName(NameOfLabel(label->text()));
        }
    }
}
