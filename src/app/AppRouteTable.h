#pragma once

#include "core/routes/Navigator.h"
#include "screens/StateObjects.h"

// The route table: which screen each name of AppRoutes produces, built with the
// state objects of the run. A state object left null (in a test) makes the routes
// that need it produce nothing.
class AppRouteTable
{
public:
    explicit AppRouteTable(const StateObjects &state);

    // The screen a name produces, or nullptr for a name outside the table.
    // "/dashboard" reads "initialTab" (an integer) from the arguments.
    QWidget *build(const QString &name, const QVariantMap &args) const;

    // For a Navigator; the builder keeps its own copy of the state objects.
    Navigator::Builder builder() const;

private:
    StateObjects m_state;
};
