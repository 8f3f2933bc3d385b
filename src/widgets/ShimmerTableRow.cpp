/*
 * Builds one placeholder row from ShimmerBoxes and wraps it in a single AppShimmer, from which all
 * its bars take their brush.
 */
#include "widgets/ShimmerTableRow.h"

#include "widgets/AppShimmer.h"
#include "widgets/ShimmerBox.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ShimmerTableRow::ShimmerTableRow(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(20, 14, 20, 14);
    h->setSpacing(16);

    h->addWidget(new ShimmerBox(32, 32, 6), 0, Qt::AlignVCenter);

    auto *block = new QWidget;
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(new ShimmerBox(0, 13, 4));
    v->addWidget(new ShimmerBox(100, 11, 4));
    // The stretches 3, 2 and 2 divide the width left over by the fixed boxes, spacings and
    // margins: 700 px become 300, 200 and 200.
    h->addWidget(block, 3);
    h->addWidget(new ShimmerBox(0, 13, 4), 2, Qt::AlignVCenter);
    h->addWidget(new ShimmerBox(0, 13, 4), 2, Qt::AlignVCenter);
    h->addWidget(new ShimmerBox(80, 13, 4), 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppShimmer(row));
}
