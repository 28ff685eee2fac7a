#pragma once
// The length of a slot beside its title ("8,25 temps"). It takes only the room the title
// leaves, so where the column is narrow (the composer's slots two groups abreast) it shows the
// number alone, and nothing rather than a cut number; its text stays whole for the tool tip's
// readers and the tests.
#include <QLabel>

class SlotLengthLabel : public QLabel {
public:
    using QLabel::QLabel;

    // What is painted: the text, the number alone, or nothing, the first that fits.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
