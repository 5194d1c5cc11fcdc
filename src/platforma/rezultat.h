#pragma once
// Outcomes as values. An operation returns its value or a Romanian error text that reaches the
// user unchanged; nothing throws across an area's boundary.
#include <string>
#include <utility>
#include <variant>

struct Eroare {
  std::string text;
};

// A value or an error. Test ok() before touching the value.
template <typename T>
class [[nodiscard]] Rezultat {
 public:
  Rezultat(T valoare) : stare_(std::in_place_index<0>, std::move(valoare)) {}
  Rezultat(Eroare eroare) : stare_(std::in_place_index<1>, std::move(eroare)) {}

  bool ok() const { return stare_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& operator*() & { return std::get<0>(stare_); }
  const T& operator*() const& { return std::get<0>(stare_); }
  // By value, so that `for (auto& x : *f())` keeps the value alive for the whole loop.
  T operator*() && { return std::get<0>(std::move(stare_)); }
  T* operator->() { return &std::get<0>(stare_); }
  const T* operator->() const { return &std::get<0>(stare_); }

  // The error text; empty when the operation succeeded.
  const std::string& eroare() const {
    static const std::string gol;
    return ok() ? gol : std::get<1>(stare_).text;
  }

 private:
  std::variant<T, Eroare> stare_;
};

// The outcome of an operation without a value: success (`return {};`) or an error.
template <>
class [[nodiscard]] Rezultat<void> {
 public:
  Rezultat() = default;
  Rezultat(Eroare eroare) : eroare_(std::move(eroare.text)), esec_(true) {}

  bool ok() const { return !esec_; }
  explicit operator bool() const { return ok(); }
  const std::string& eroare() const { return eroare_; }

 private:
  std::string eroare_;
  bool esec_ = false;
};
