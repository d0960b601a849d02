// What the screen of a set that is on shows while nothing can play: "無訊號" in white on the
// dark blue of a television of its time without a signal, and, for an empty list, where
// files are added.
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

    static QColor background();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hint = false;
};
