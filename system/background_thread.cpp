// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/background_thread.h"

#include <sched.h>

#include <stdexcept>
#include <string>

#include "system/held_traps.h"
#include "system/system_error.h"

namespace sys {

BackgroundThread::BackgroundThread(std::function<void()> work) : work_(std::move(work)) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackSize);
  int error = 0;
  {
    const sys::MaskedStopTraps masked;  // inherited by the new thread
    error = pthread_create(&thread_, &attributes, &BackgroundThread::Run, this);
  }
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    ThrowFromErrno<SystemError>("pthread_create", "de lancer un fil d'exécution", error);
  }
}

BackgroundThread::~BackgroundThread() {
  if (!joined_) Join();
}

void BackgroundThread::Join() {
  pthread_join(thread_, nullptr);
  joined_ = true;
}

void* BackgroundThread::Run(void* self) {
  const sched_param none{};
  // A failure only leaves the thread as an ordinary one.
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
  static_cast<BackgroundThread*>(self)->work_();
  return nullptr;
}

}  // namespace sys
