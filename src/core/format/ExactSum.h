#pragma once

#include <QtGlobal>

#include <cmath>

// A sum of amounts kept as amounts come and go, that stays exactly what adding
// them up one by one in list order gives, to the last bit.
//
// Money here is whole rupees, or at most quarters: while every amount is a whole
// multiple of 1/256 and their sizes add up to less than 2^44, every partial sum
// is a double without rounding, in whatever order it is added, so an amount can
// be added or taken away on its own. Past that, the caller adds the whole list up
// again in its order; move() says when.
class ExactSum
{
public:
    static constexpr double kLimit = 17592186044416.0; // 2^44

    static bool fits(double amount)
    {
        const double scaled = amount * 256;
        return std::isfinite(scaled) && std::floor(scaled) == scaled && std::abs(amount) < kLimit;
    }

    // Adds (sign +1) or takes away (sign -1) one amount. False when the sum is
    // then not known exactly: add every amount again with restart() and add().
    bool move(double amount, int sign)
    {
        const bool wasExact = exact();
        m_count += sign;
        m_sizes += sign * std::abs(amount);
        m_inexact += sign * (fits(amount) ? 0 : 1);
        if (!wasExact || !exact())
            return false;
        m_total += sign * amount;
        return true;
    }

    void restart() { *this = ExactSum(); }
    // The next amount in list order, while adding up again.
    void add(double amount)
    {
        ++m_count;
        m_total += amount;
        m_sizes += std::abs(amount);
        m_inexact += fits(amount) ? 0 : 1;
    }

    double total() const { return m_total; }
    qint64 count() const { return m_count; }
    bool exact() const { return m_inexact == 0 && m_sizes < kLimit; }

private:
    double m_total = 0;
    double m_sizes = 0;
    qint64 m_inexact = 0;
    qint64 m_count = 0;
};
