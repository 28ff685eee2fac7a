#pragma once
// Icons read when first shown, not when made.
#include <QIcon>
#include <QList>
#include <QProxyStyle>
#include <QSize>

#include <functional>

// An icon that `read` makes when it is first drawn or asked for a pixmap. `sizes`, when given,
// are the sizes of its normal pixmaps, told without reading it.
QIcon DeferredIcon(std::function<QIcon()> read, QList<QSize> sizes = {});

// The application's style, with the icons no window shows at start-up read when first shown.
// The menu bar asks for its overflow button's icon when it is made. The style reads that icon
// from a PNG through an image reader that does not know the format yet, and so loads every
// image plugin, with their codecs, to ask each one: a button that shows only when the menus do
// not fit cost the start-up that much.
class DeferredIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
