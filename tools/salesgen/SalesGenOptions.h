#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The command line of salesgen. parse() fills the options or says, in the user's words, what is wrong.
class SalesGenOptions {
public:
    QString korvaPath;
    quint64 seed = 1;
    int stores = 2;
    int firstStore = 1; // stores firstStore .. firstStore + stores - 1
    int pdvs = 3;
    int days = 1;
    int coupons = 40; // fiscal coupons per PDV and day, cancellation coupons included
    int items = 0;    // items per sale; 0 draws the usual mix
    int payments = 0; // payment lines per sale; 0 draws the usual mix
    QDate date;       // the last generated day
    bool onlyPos = false;
    bool onlyErp = false;
    bool reset = false;
    bool help = false;
    bool complete = false; // --profile complete
    // --confer-treasury STORE,PDV,DD/MM/YYYY: only marks that treasury as conferred in the ERP.
    int conferStore = 0;
    int conferPdv = 0;
    QDate conferDay;
    bool confersOnly() const { return conferStore > 0; }

    QDate firstDay() const { return date.addDays(1 - days); }

    // today is the default of --date, passed in so that nothing here reads the clock.
    bool parse(const QStringList& arguments, const QDate& today, QString* error);

    static QString usage();
};
