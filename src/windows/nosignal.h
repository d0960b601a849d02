// What the screen of a set that is on shows while nothing can play: "無訊號" in white on the
// dark blue of a television of its time without a signal, and under it why: for an empty list
// where files are added, for a list of files that are not there the first of them.
#pragma once

#include <QWidget>

class NoSignal : public QWidget
{
    Q_OBJECT
public:
    explicit NoSignal(QWidget *parent = nullptr);

    // Whether the line that says how to fill the list shows under the words.
    void setHint(bool shown);
    bool hint() const { return m_hint; }
    // The reason under the words when the list is not empty (none: the words alone).
    void setReason(const QString &reason);
    QString reason() const { return m_reason; }
    // The lines under the words, as they are drawn and read to a screen reader.
    QString lines() const;

    static QColor background();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void linesChanged();

    bool m_hint = false;
    QString m_reason;
};
