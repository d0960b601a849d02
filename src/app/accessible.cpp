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

class Interface : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    Interface(QWidget *widget, const accessible::Control &control)
        : QAccessibleWidget(widget, control.role)
        , m_control(control)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = s.focusable || m_control.focusable;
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

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface && m_control.value)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return m_control.value->get(); }
    void setCurrentValue(const QVariant &value) override
    {
        const int step = qBound(m_control.value->minimum, value.toInt(), m_control.value->maximum);
        QMetaObject::invokeMethod(
            widget(), [set = m_control.value->set, step] { set(step); }, Qt::QueuedConnection);
    }
    QVariant maximumValue() const override { return m_control.value->maximum; }
    QVariant minimumValue() const override { return m_control.value->minimum; }
    QVariant minimumStepSize() const override { return 1; }

    int childCount() const override
    {
        return m_control.children ? int(m_control.children().size())
                                  : QAccessibleWidget::childCount();
    }
    QAccessibleInterface *child(int index) const override
    {
        if (!m_control.children)
            return QAccessibleWidget::child(index);
        const QList<QWidget *> shown = m_control.children();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index])
                                                  : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!m_control.children)
            return QAccessibleWidget::indexOfChild(child);
        return int(m_control.children().indexOf(qobject_cast<QWidget *>(child->object())));
    }

private:
    accessible::Control m_control;
};

// Said by showing it: a screen reader speaks a notification as it comes up. It has no size.
class Announcer : public QWidget
{
public:
    explicit Announcer(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("announcer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        resize(0, 0);
        hide();
    }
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

void announce(QWidget *window, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt's own announcement, which Orca speaks as it is, without the word "notification".
    QAccessibleAnnouncementEvent event(window, text);
    QAccessible::updateAccessibility(&event);
    return;
#endif
    // By its name: a class without a meta-object of its own would match any widget.
    QWidget *announcer =
        window->findChild<QWidget *>(QStringLiteral("announcer"), Qt::FindDirectChildrenOnly);
    if (!announcer) {
        announcer = new Announcer(window);
        describe(announcer, Control(QAccessible::Notification));
    }
    announcer->hide();
    announcer->setAccessibleName(text);
    announcer->show();
}

void checkedChanged(QWidget *widget)
{
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace accessible
