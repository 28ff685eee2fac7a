#pragma once
// Quitting an application once its window has been painted for the first time: how the start-up
// programs of the benchmark end, so that each pays its fonts, its layout and its first paint.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

class QuitOnFirstPaint : public QObject {
public:
    // Watches the paint events of `window` and of everything inside it.
    explicit QuitOnFirstPaint(QWidget* window) : QObject(window), m_window(window)
    {
        QApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_quitting && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            // One repaint paints the whole window: the quit waits for it to end.
            m_quitting = true;
            QTimer::singleShot(0, QApplication::instance(), &QApplication::quit);
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_quitting = false;
};
