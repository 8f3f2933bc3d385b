/*
 * Fills a vertical layout with loading placeholders in one of two shapes chosen at construction.
 * On mobile each ShimmerBox gets an AppShimmer of its own. On desktop the ShimmerTableRows share
 * one framed card, and each row brings its own AppShimmer.
 */
#include "widgets/ShimmerBody.h"

#include "core/theme/AppTheme.h"
#include "widgets/AppShimmer.h"
#include "widgets/ShimmerBox.h"
#include "widgets/ShimmerTableRow.h"

#include <QFrame>
#include <QVBoxLayout>

ShimmerBody::ShimmerBody(bool mobile, QWidget *parent, int cardHeight)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("shimmerBody"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    if (mobile) {
        for (int i = 0; i < 5; ++i)
            layout->addWidget(new AppShimmer(new ShimmerBox(0, cardHeight, 12)));
    } else {
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("shimmerCard"));
        // The selector names the card, so the border and background do not spread to the widgets
        // inside it.
        card->setStyleSheet(QStringLiteral("QFrame#shimmerCard { background-color: white; border: 1px solid %1;"
                                           " border-radius: 12px; }")
                                .arg(AppTheme::colors().border.name()));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 6, 0, 6);
        rows->setSpacing(0);
        for (int i = 0; i < 6; ++i)
            rows->addWidget(new ShimmerTableRow);
        layout->addWidget(card);
    }
    // Takes up the spare height, so the placeholders stay at the top.
    layout->addStretch(1);
}
