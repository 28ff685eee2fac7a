/*
 * Builds one copy item for each slot once, then shows or hides them at each opening. The build
 * must come before popup, which uses the item pointers and records the slot that the window reads
 * as the copy's source.
 */
#include "slot_menu.h"

#include <QAction>
#include <QMenu>

using namespace sonorak;

void SlotMenu::build(QWidget* parent)
{
    SlotMenu1 = new QMenu(parent);
    SlotMenu1->setObjectName("SlotMenu1");
    QMenu* copy = SlotMenu1->addMenu(QStringLiteral("Copie vers la Pattern"));
    copy->setObjectName("CopieSlot1");
    for (int target = 0; target < kAllSlots; ++target) {
        if (target > 0 && target % kSlotsPerVoice == 0)
            copy->addSeparator();
        const QString name = QString::fromStdString(SlotName(target));
        // Numbering restarts with each voice: with five slots a voice, target 7 is "Pattern 3".
        CopieVers[target] = copy->addAction(QStringLiteral("Pattern %1 (%2)").arg(target % kSlotsPerVoice + 1).arg(name));
        CopieVers[target]->setObjectName("CopieVers" + name);
    }
}

void SlotMenu::popup(int slot, const QPoint& globalPos)
{
    source = slot;
    // Tone lines go to the tone voices' slots, noise lines to the noise's.
    const bool noise = slot >= kSlots;
    for (int target = 0; target < kAllSlots; ++target)
        CopieVers[target]->setVisible(target != slot && (target >= kSlots) == noise);
    SlotMenu1->popup(globalPos);
}
