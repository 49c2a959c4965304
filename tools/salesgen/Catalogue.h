#pragma once

#include <QList>
#include <QString>

// The chain's master data: stores, PDVs, taxation, products, payment methods, customers, operators, banks
// and holidays. It is the same for every seed (a chain does not change its catalogue from one simulated
// day to the next), so re-running the generator with another seed updates the same rows instead of
// adding new ones. Amounts are in cents, rates in hundredths of a percent, quantities in thousandths.
class Catalogue {
public:
    struct Store {
        int code = 0; // the same number on the point of sale and in the ERP
        QString cnpj; // 14 digits
        QString companyName;
        QString tradeName;
        int cityCode = 0;
        QString state;
    };

    struct Taxation {
        int code = 0;
        QString description;
        QString fiscalCode;  // COD_SIT_TRIBUTARIA
        int kind = 0;        // TIPO_TRIBUTACAO: 0 taxed, 1 exempt, 3 substitution, 6 not taxed
        int rate = 0;        // hundredths of a percent
        QString summarySlot; // COD_BC_MR, empty for the untaxed situations
        QString analysisText;
        bool taxed() const { return kind != 1 && kind != 3 && kind != 6 && kind != 8; }
    };

    struct Product {
        int code = 0;
        QString ean; // as the point of sale reads it: EAN-13, EAN-8 or a short internal code
        QString description;
        qint64 price = 0; // cents per unit or per kilogram
        int taxation = 0;
        bool weighed = false;
        QString erpEan() const { return ean.rightJustified(13, QChar('0')); }
    };

    enum class PaymentKind { Cash = 0, Card = 1, Cheque = 2, Agreement = 3, Voucher = 7 };

    struct PaymentMethod {
        int key = 0; // COD_FINALIZADORA on the point of sale, DES_TECLA (two digits) in the ERP
        int entity = 0;
        QString description;
        PaymentKind kind = PaymentKind::Cash;
        int condition = 1;      // COD_CONDICAO
        int conditionValue = 0; // NUM_CONDICAO
        int baseDay = 0;        // NUM_DIA_BASE
        int graceDays = 0;
        int feeBasisPoints = 0; // PER_TAXA in hundredths of a percent
        QString brand;
        bool synthetic = false; // FLG_SINTETICO: one receivable per store, method and day
    };

    struct Condition {
        int code = 0;
        QString description;
        QString definition;
    };

    struct Customer {
        int code = 0;
        QString name;
        QString document;          // 11 (CPF) or 14 (CNPJ) digits
        int agreement = 0;         // COD_CONVENIO
        bool ownCondition = false; // due on a day of its own for the agreement method
        bool company() const { return document.size() == 14; }
    };

    struct Bank {
        int code = 0;
        QString name;
    };

    struct Holiday {
        int day = 0;
        int month = 0;
        QString description;
    };

    struct Operator {
        int code = 0;
        QString name;
    };

    // Keys of the point of sale's payment methods.
    static constexpr int kKeyCash = 1;
    static constexpr int kKeyCheque = 2;
    static constexpr int kKeyDebit = 3;
    static constexpr int kKeyCredit = 4;
    static constexpr int kKeyAgreement = 5;
    static constexpr int kKeyVoucher = 6;
    // The complete profile's extra methods: a meal card and an agreement posted synthetically, and one
    // agreement per kind of payment condition (keys kKeyFirstCondition and up).
    static constexpr int kKeyMealCard = 7;
    static constexpr int kKeySyntheticAgreement = 8;
    static constexpr int kKeyFirstCondition = 10;

    static constexpr int kCashCustomer = 1;
    static constexpr int kMiscProduct = 999999;
    static constexpr int kStateCode = 35; // São Paulo, where every store of the chain is
    static constexpr int kMaxStores = 99; // store 100 is the central office of the point of sale
    static constexpr int kCentralOffice = 100;

    // complete adds the methods, conditions and grace days of the complete profile; without it the
    // catalogue is that of every earlier version. Stores firstStore .. firstStore + storeCount - 1; the rest
    // of the catalogue does not depend on them.
    explicit Catalogue(int storeCount, bool complete = false, int firstStore = 1);

    const QList<Store>& stores() const { return m_stores; }
    const Store& centralOffice() const { return m_office; }
    const QList<Taxation>& taxations() const { return m_taxations; }
    const QList<Product>& products() const { return m_products; }
    const QList<PaymentMethod>& paymentMethods() const { return m_methods; }
    const QList<Condition>& conditions() const { return m_conditions; }
    const QList<Customer>& customers() const { return m_customers; }
    const QList<Bank>& banks() const { return m_banks; }
    const QList<Holiday>& holidays() const { return m_holidays; }
    QList<Operator> operators() const;

    const Store& store(int code) const;
    const Taxation& taxation(int code) const;
    const PaymentMethod& paymentMethod(int key) const;
    // Keys of the agreement methods (kind 3), the usual one first.
    QList<int> agreementKeys() const;

    // Operators of a store: five cashiers and a supervisor, numbered by store so that codes stay unique in
    // the ERP's single operator list.
    static int cashier(int store, int n) { return store * 100 + n; }
    static int supervisor(int store) { return store * 100 + 90; }
    // An operator of the store's tills whom the ERP's master data does not register.
    static int unregisteredOperator(int store) { return store * 100 + 77; }
    static int satDevice(int store, int pdv) { return store * 1000 + pdv; }
    static QString satSerial(int store, int pdv);

private:
    void addCompleteProfile();

    QList<Store> m_stores;
    Store m_office;
    QList<Taxation> m_taxations;
    QList<Product> m_products;
    QList<PaymentMethod> m_methods;
    QList<Condition> m_conditions;
    QList<Customer> m_customers;
    QList<Bank> m_banks;
    QList<Holiday> m_holidays;
};
