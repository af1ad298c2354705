/*
 * Describes money as the API reports it: what an organisation has, what changed it, what usage
 * costs, and how it was paid and invoiced. Amounts come in three forms, namely integer
 * micro-euros, euros as a double and euros as text, so check the unit of a member before
 * calculating or comparing. The records only carry data and convert nothing. Their fields() lists
 * name the JSON keys, some of which differ a good deal from the member names, and the defaulted ==
 * compares all members, doubles included, exactly.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/record_types.h"

// Balance, ledger, prices, payments and the billing profile (micro-euros: 1 euro = 1,000,000).
namespace vorn::client {

// Gives the same balance twice: 2.50 euros is 2,500,000 in microEUR and 2.5 in eur. Calculate with
// the integer, which adds up exactly, and keep the double for display.
struct Balance {
  int64_t microEUR = 0;
  double eur = 0;
  std::string billingMode;
  int64_t promotionalMicroEUR = 0;
  // May be missing, which is not the same as 0. Test for a value first, or an unreported amount
  // reads as nothing left to spend.
  std::optional<int64_t> spendableMicroEUR;
  // Date as text, empty when there is none.
  std::string graceUntil;

  bool operator==(const Balance&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("balance_micro_eur", &Balance::microEUR),
                      field("balance_eur", &Balance::eur),
                      field("billing_mode", &Balance::billingMode),
                      field("promotional_credit_micro_eur", &Balance::promotionalMicroEUR),
                      field("spendable_credit_micro_eur", &Balance::spendableMicroEUR),
                      field("grace_until", &Balance::graceUntil)};
  }
};

// One change to the balance. The delta is signed and again given in both units, so -250,000 in
// deltaMicroEUR goes with -0.25 in deltaEUR.
struct LedgerEntry {
  std::string id;
  int64_t deltaMicroEUR = 0;
  double deltaEUR = 0;
  std::string reason;
  std::string createdAt;

  bool operator==(const LedgerEntry&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &LedgerEntry::id),
                      field("delta_micro_eur", &LedgerEntry::deltaMicroEUR),
                      field("delta_eur", &LedgerEntry::deltaEUR),
                      field("reason", &LedgerEntry::reason),
                      field("created_at", &LedgerEntry::createdAt)};
  }
};

// One page of the ledger, as returned by getLedger. The next page starts at offset plus the number
// of entries received: offset 100 with 50 entries gives 150.
struct Ledger {
  List<LedgerEntry> entries;
  int64_t total = 0;
  // The reply states limit and offset as 32-bit values, while getLedger takes 64-bit ones. Page on
  // from these and not from the arguments, since the platform may have applied others.
  int32_t limit = 0;
  int32_t offset = 0;  // the offset the platform applied

  bool operator==(const Ledger&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("entries", &Ledger::entries),
                      field("total", &Ledger::total),
                      field("limit", &Ledger::limit),
                      field("offset", &Ledger::offset)};
  }
};

// Prices for one hour of one unit, in whole micro-euros, so 12,000 means 0.012 euro. Multiply by
// units and hours first and convert to euros last, to avoid adding up rounding errors.
struct Pricing {
  int64_t vcpuHourMicroEUR = 0;
  int64_t gbRAMHourMicroEUR = 0;
  int64_t gbDiskHourMicroEUR = 0;
  // The top-up bounds are micro-euros too, while createCheckout takes euros as text. A minimum of
  // 5,000,000 is 5 euros, so convert one side before checking an amount.
  int64_t minTopUpMicroEUR = 0;
  int64_t maxTopUpMicroEUR = 0;

  bool operator==(const Pricing&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("vcpu_hour_micro_eur", &Pricing::vcpuHourMicroEUR),
                      field("gb_ram_hour_micro_eur", &Pricing::gbRAMHourMicroEUR),
                      field("gb_disk_hour_micro_eur", &Pricing::gbDiskHourMicroEUR),
                      field("min_topup_micro_eur", &Pricing::minTopUpMicroEUR),
                      field("max_topup_micro_eur", &Pricing::maxTopUpMicroEUR)};
  }
};

// One entry of listPayments. The text members have no optional form, so a missing checkout address
// or invoice number shows up as an empty string.
struct Payment {
  std::string id;
  std::string mollieID;  // the payment provider's id
  std::string amountEUR;  // euros as text
  std::string status;
  std::string checkoutURL;
  std::string invoiceNumber;
  std::string createdAt;

  bool operator==(const Payment&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &Payment::id),
                      field("mollie_id", &Payment::mollieID),
                      field("amount_eur", &Payment::amountEUR),
                      field("status", &Payment::status),
                      field("checkout_url", &Payment::checkoutURL),
                      field("invoice_number", &Payment::invoiceNumber),
                      field("created_at", &Payment::createdAt)};
  }
};

// An opened top-up.
struct Checkout {
  // Returned by createCheckout. There is no status in this record, so whether the payment went
  // through has to be read later from listPayments.
  std::string paymentID;
  std::string checkoutURL;
  std::string amountEUR;  // euros as text

  bool operator==(const Checkout&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("payment_id", &Checkout::paymentID),
                      field("checkout_url", &Checkout::checkoutURL),
                      field("amount_eur", &Checkout::amountEUR)};
  }
};

// Serves as both the reply of getBillingProfile and the body of putBillingProfile, so a change to
// fields() affects reading and writing at once.
struct BillingProfile {
  std::string recipientType;
  std::string name;
  std::string email;  // invoice address
  std::string street;
  std::string postalCode;
  std::string city;
  std::string country;
  std::string vatNumber;
  std::string organizationNumber;
  // Left out of the JSON when empty, so a profile filled in by hand does not send a rate. One that
  // was read first and then sent back still carries the rate it came with.
  std::string vatRate;  // set by the platform
  // For a bool, false counts as empty: only true is ever written.
  bool vatReverseCharge = false;  // set by the platform

  bool operator==(const BillingProfile&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("recipient_type", &BillingProfile::recipientType),
                      field("name", &BillingProfile::name),
                      field("email", &BillingProfile::email),
                      field("street", &BillingProfile::street),
                      field("postal_code", &BillingProfile::postalCode),
                      field("city", &BillingProfile::city),
                      field("country", &BillingProfile::country),
                      field("vat_number", &BillingProfile::vatNumber),
                      field("organization_number", &BillingProfile::organizationNumber),
                      field("vat_rate", &BillingProfile::vatRate, omitEmpty),
                      field("vat_reverse_charge", &BillingProfile::vatReverseCharge, omitEmpty)};
  }
};

}  // namespace vorn::client
