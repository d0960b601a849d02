// The set's controls to the desktop's accessibility: one factory for every widget described.
#include "app/accessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace {

QHash<const QObject *, accessible::Control> &described()
{
    static QHash<const QObject *, accessible::Control> controls;
    return controls;
}

class Interface : public QAccessibleWidget
{
public:
    Interface(QWidget *widget, const accessible::Control &control)
        : QAccessibleWidget(widget, control.role)
        , m_control(control)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (m_control.checked) {
            s.checkable = true;
            s.checked = m_control.checked();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        if (!m_control.press)
            return QAccessibleWidget::actionNames();
        QStringList names{pressAction()};
        // A radio button is pressed, never toggled off.
        if (m_control.checked && m_control.role == QAccessible::CheckBox)
            names << toggleAction();
        return names;
    }

    void doAction(const QString &name) override
    {
        // Run once the call has returned, so that a press which opens a modal window (a message)
        // does not keep the screen reader waiting for its answer.
        if (m_control.press && (name == pressAction() || name == toggleAction()))
            QMetaObject::invokeMethod(widget(), m_control.press, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(name);
    }

private:
    accessible::Control m_control;
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    const auto found = described().constFind(object);
    if (found == described().constEnd() || !object->isWidgetType())
        return nullptr;
    return new Interface(static_cast<QWidget *>(object), *found);
}

} // namespace

namespace accessible {

void describe(QWidget *widget, Control control)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    described().insert(widget, std::move(control));
    QObject::connect(widget, &QObject::destroyed, [widget] { described().remove(widget); });
    // Qt makes and keeps a widget's description as soon as its text first changes, which for a
    // label is in its constructor: one made before this one is dropped.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<Interface *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void checkedChanged(QWidget *widget)
{
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace accessible
