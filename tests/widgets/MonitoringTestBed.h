/*
 * Points the program's process-wide singletons at test resources in the constructor and puts them
 * back in the destructor, while owning the provider objects in between. The add helpers write
 * through those providers, and providers() lends them to a screen as raw pointers. A test can call
 * dropProviders() and then makeProviders() to act out a restart: the database and session stay,
 * the providers are new. As the singletons are shared by the whole process, two beds must not be
 * alive at once, or the first one destroyed resets them under the other.
 */
#pragma once

#include "database/dao/MemberDao.h"

// A club for the monitoring widget tests: a temporary database and preference
// file, no network, a set clock, and the state objects the screens work through.

#include "core/Clock.h"
#include "core/Resources.h"
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "core/theme/AppTheme.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/GameRepository.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/TableRepository.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ShownDialog.h"
#include "fixtures/TestEnv.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/ProductProvider.h"
#include "providers/TableProvider.h"
#include "screens/monitoring/model/AlertSound.h"
#include "screens/monitoring/model/MonitoringProviders.h"

#include <QApplication>
#include <QCoroTask>
#include <QDialog>
#include <QTest>

#include <memory>

// Counts beeps instead of making them.
class CountingSound : public AlertSound
{
public:
    CountingSound(int *count, QObject *parent)
        : AlertSound(parent)
        , m_count(count)
    {}
    void play() override { ++*m_count; }

private:
    // Borrowed: it points at the bed's beeps, so the counter has to outlive the sound.
    int *m_count;
};

class MonitoringTestBed
{
public:
    MonitoringTestBed()
    {
        env = std::make_unique<TestEnv>();
        // The path lies inside env, so env has to exist first, and it is set before the providers
        // are built so that they start on the temporary file.
        DatabaseHelper::instance().setDatabasePathForTesting(env->path(QStringLiteral("tavrel.db")));
        QCoro::waitFor(SessionManager::instance().init());
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
        ApiClient::instance().resetSettingsForTesting();
        fake = std::make_unique<FakeHttpServer>();
        fake->useAsService();
        ConnectivityService::instance().setOverrideForTesting(false);
        Clock::set(QDateTime(QDate(2025, 3, 7), QTime(21, 5, 0)));
        // The factory captures this and hands out the address of beeps, which is why the
        // destructor has to clear it before the bed is gone.
        AlertSound::setFactoryForTesting([this](QObject *parent) { return new CountingSound(&beeps, parent); });
        makeProviders();
    }

    // Takes things down from the users to what they use: the providers and pending repository work
    // go first, while the fake server and the database are still there, and env goes last because
    // the database file lives in it.
    ~MonitoringTestBed()
    {
        dropProviders();
        AlertSound::setFactoryForTesting({});
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        fake.reset();
        Clock::reset();
        DatabaseHelper::instance().resetForTesting();
        env.reset();
    }

    // Forgets the state objects (a restart of the program keeps only the stores).
    void dropProviders()
    {
        // Background work is waited for before any provider is destroyed, so it can still finish
        // against live objects.
        QCoro::waitFor(TableRepository::instance().waitForBackground());
        QCoro::waitFor(PricelistRepository::instance().waitForBackground());
        QCoro::waitFor(ProductRepository::instance().waitForBackground());
        QCoro::waitFor(MemberRepository::instance().waitForBackground());
        games.reset();
        tables.reset();
        pricelists.reset();
        members.reset();
        products.reset();
    }
    void makeProviders()
    {
        games = std::make_unique<GameProvider>();
        tables = std::make_unique<TableProvider>();
        pricelists = std::make_unique<PricelistProvider>();
        members = std::make_unique<MemberProvider>();
        products = std::make_unique<ProductProvider>();
    }

    // The pointers are borrowed. They dangle after dropProviders(), so close the screens first and
    // call this again after makeProviders().
    MonitoringProviders providers() const
    {
        return {games.get(), tables.get(), pricelists.get(), members.get(), products.get()};
    }

    // For tables the provider is expected to accept, since the answer is dereferenced at once.
    // Pass std::nullopt for a table without minutes.
    TableModel addTable(const QString &name, std::optional<int> minutes = 25)
    {
        return *tables->addTable(name, minutes);
    }
    PriceListModel addRule(const QString &type, double cost)
    {
        return *pricelists->addPricelist(type, QStringLiteral("fixed"), cost);
    }
    ProductModel addProduct(const QString &name, double cost, int quantity)
    {
        return *products->addProduct(QStringLiteral("Drinks"), name, quantity, cost);
    }
    MemberModel addMember(const QString &name, const QString &number, double balance = 0)
    {
        MemberModel member = *members->addMember(name, number);
        if (balance != 0) {
            // Dues the member already had: a balance as a pull stores it, with nothing
            // of this counter's still to send.
            MemberDao::instance().update(member.copyWith({.currentBalance = balance}));
            // The DAO write went past the provider, so the list is loaded again and the member
            // read back by id. With a balance of 500 the caller then gets the reloaded member, not
            // the one addMember() first returned.
            QCoro::waitFor(members->loadMembers(true));
            member = *members->getById(*member.id());
        }
        return member;
    }

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeHttpServer> fake;
    std::unique_ptr<GameProvider> games;
    std::unique_ptr<TableProvider> tables;
    std::unique_ptr<PricelistProvider> pricelists;
    std::unique_ptr<MemberProvider> members;
    std::unique_ptr<ProductProvider> products;
    // Runs on across dropProviders() and makeProviders(); a test that counts beeps after a restart
    // should compare with the count before it.
    int beeps = 0;
};

// Needs a QApplication to exist already, as it works on qApp.
inline void prepareApplication()
{
    resources::init();
    resources::installInterFont();
    AppTheme::apply(*qApp, false);
    // Otherwise closing a test's last window would ask the application to quit while later tests
    // still need it.
    qApp->setQuitOnLastWindowClosed(false);
}
