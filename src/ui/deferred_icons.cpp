/*
 * Puts off making an icon until something needs its pixels. The engine behind the QIcon holds a
 * reader function, and its drawing and size queries go through one accessor that runs the reader
 * at first use and keeps the result. The style hands out such icons for the two toolbar extension
 * buttons and leaves the others to its base.
 */
#include "deferred_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace {

class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(std::function<QIcon()> read, QList<QSize> sizes)
        : m_read(std::move(read)), m_sizes(std::move(sizes))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // Asked for device pixels: at a ratio of 1 here, and `size` already scaled by `scale` there.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The inner icon takes a logical size and multiplies it by the ratio: 32x32 at scale 2 is
        // asked as 16x16 at 2.0, giving up to 32 device pixels.
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        // The given sizes describe normal, off pixmaps only; another mode or state has to read the
        // icon.
        const bool told = !m_sizes.isEmpty() && mode == QIcon::Normal && state == QIcon::Off;
        return told ? m_sizes : icon().availableSizes(mode, state);
    }
    // Given sizes count as proof of an icon, so this check does not force the read.
    bool isNull() override { return m_sizes.isEmpty() && icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    // A copy made before the read carries the reader and runs it again for itself.
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon()
    {
        if (m_read) {
            m_icon = m_read();
            // Dropping the reader frees what it captured and means even a null result is not read
            // again.
            m_read = nullptr;
        }
        return m_icon;
    }

    std::function<QIcon()> m_read; // empty once read
    QList<QSize> m_sizes;
    QIcon m_icon;
};

} // namespace

QIcon DeferredIcon(std::function<QIcon()> read, QList<QSize> sizes)
{
    return QIcon(new DeferredIconEngine(std::move(read), std::move(sizes)));
}

QIcon DeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    // The lambda asks the base style, since asking this one would only return another deferred
    // icon. It leaves out the option and widget, which may be gone by then, and gives an empty
    // icon if the style is.
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
        return DeferredIcon([style = QPointer<const QStyle>(baseStyle()), which] {
            return style ? style->standardIcon(which) : QIcon();
        });
    return QProxyStyle::standardIcon(which, option, widget);
}
