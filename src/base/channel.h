#pragma once
// Unbounded multi-producer channel: sending never blocks beyond the queue's own mutex,
// the single receiver takes without waiting.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace ach {

template <typename T>
class Channel {
  struct State;  // declared ahead for clang, which looks it up inside Sender and Receiver

 public:
  class Sender;
  class Receiver;
  static std::pair<Sender, Receiver> make() {
    auto s = std::make_shared<State>();
    return {Sender(s), Receiver(s)};
  }

  class Sender {
   public:
    Sender() = default;
    // False when the receiver is gone or this sender is empty.
    bool send(T v) const {
      if (!state_) return false;
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (!state_->receiver_alive) return false;
      state_->queue.push_back(std::move(v));
      return true;
    }
    explicit operator bool() const { return state_ != nullptr; }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<typename Channel::State> s) : state_(std::move(s)) {}
    std::shared_ptr<typename Channel::State> state_;
  };

  class Receiver {
   public:
    Receiver() = default;
    Receiver(Receiver&&) = default;
    Receiver& operator=(Receiver&&) = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
      if (state_) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->receiver_alive = false;
      }
    }
    std::optional<T> try_receive() {
      if (!state_) return std::nullopt;
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->queue.empty()) return std::nullopt;
      T v = std::move(state_->queue.front());
      state_->queue.pop_front();
      return v;
    }
    explicit operator bool() const { return state_ != nullptr; }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<typename Channel::State> s) : state_(std::move(s)) {}
    std::shared_ptr<typename Channel::State> state_;
  };

 private:
  struct State {
    std::mutex mutex;
    std::deque<T> queue;
    bool receiver_alive = true;
  };
};

}  // namespace ach
