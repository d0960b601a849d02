// The file settings dialog's own small pieces.
#include "windows/settingparts.h"

#include "controller/nothingplays.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace settingparts {

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QAction *action(QWidget *owner, const QString &caption, const QKeySequence &key)
{
    auto *a = new QAction(caption, owner);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetShortcut);
    owner->addAction(a);
    return a;
}

QString missingText()
{
    return QStringLiteral("找不到這個檔案。");
}

QString notAnsweringText()
{
    return QStringLiteral("這個檔案沒有回應（也許在連不上的共用資料夾裡）。");
}

QString unplayableText(const QString &reason)
{
    const QString text = QStringLiteral("無法播放這個檔案");
    return reason.isEmpty() ? text + QStringLiteral("。")
                            : text + QStringLiteral("（") + reason + QStringLiteral("）。");
}

WaitPointer::WaitPointer()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void WaitPointer::restore()
{
    if (std::exchange(m_shown, false))
        QApplication::restoreOverrideCursor();
}

EntryItem::EntryItem(const QString &path, const EntryStates *states, const FailedFiles &failed)
    : QListWidgetItem(path, nullptr, QListWidgetItem::UserType)
    , m_states(states)
    , m_failed(failed)
{}

QListWidgetItem *EntryItem::clone() const
{
    return new EntryItem(text(), m_states, m_failed);
}

QVariant EntryItem::data(int role) const
{
    if (role != Qt::ToolTipRole && role != Qt::AccessibleDescriptionRole
        && role != Qt::ForegroundRole && role != Qt::DecorationRole)
        return QListWidgetItem::data(role);
    const QString mark = markText();
    switch (role) {
    case Qt::ToolTipRole:
        // The whole path: a long one is cut short in the middle of the row.
        return mark.isEmpty() ? text() : text() + QStringLiteral("\n") + mark;
    case Qt::AccessibleDescriptionRole:
        return mark.isEmpty() ? QVariant() : mark;
    case Qt::ForegroundRole:
        // Greyed: no file answers to it. A file that is there but did not play keeps its
        // colour and carries a mark of its own.
        if ((missing() || state() == EntryStates::State::NotAnswering) && listWidget())
            return listWidget()->palette().brush(QPalette::Disabled, QPalette::Text);
        return QListWidgetItem::data(role);
    case Qt::DecorationRole:
        if (!missing() && m_failed.reasonFor(text()) && listWidget())
            return listWidget()->style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return QListWidgetItem::data(role);
    default:
        return QListWidgetItem::data(role);
    }
}

EntryStates::State EntryItem::state() const
{
    return m_states->state(QListWidgetItem::data(Qt::DisplayRole).toString());
}

QString EntryItem::markText() const
{
    switch (state()) {
    case EntryStates::State::Missing:
        return missingText();
    case EntryStates::State::NotAnswering:
        return notAnsweringText();
    default:
        break;
    }
    if (const std::optional<QString> reason =
            m_failed.reasonFor(QListWidgetItem::data(Qt::DisplayRole).toString()))
        return unplayableText(*reason);
    return {};
}

FocusRing::FocusRing(QWidget *list) : QWidget(list)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight));
    pen.setWidth(2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

} // namespace settingparts
