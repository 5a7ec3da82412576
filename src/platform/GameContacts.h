#pragma once
// The player's contacts, offered on the friend scene's invitation page.
//
// Where they come from: a vCard file (.vcf) that the player picks with the desktop's
// file chooser. Every phone and address book exports one (Android and iOS contacts,
// Evolution, KAddressBook, Thunderbird, web address books), and a desktop has no
// address book that every player can be expected to run. The chosen file is read
// (VCardReader.h) and, when it holds contacts, copied into the data folder as
// kStoreName (written atomically), so that later runs offer the same contacts without
// asking again and without depending on where the original was (a download folder, a
// removable drive). Picking another file replaces the copy.
//
// Nothing about a contact is written to the log: only counts.
//
// Threads: main thread only. The chooser is a modal GTK dialog; Choose only posts it to
// the work after the frame (a modal loop must not run inside a frame or a packet
// handler). When it stored a file the friend scene is told (kChangeContacts); when the
// file holds no contact the player is told so in a message box.
#include <string>

#include "platform/VCardReader.h"

class GameContacts {
 public:
  static constexpr const char* kStoreName = "contacts.vcf";

  // <data folder>/contacts.vcf
  static std::string StorePath();
  // The stored contacts; an empty result without an error when none were ever stored.
  static VCardResult Load();
  // Reads the file at `path`; when it holds at least one contact it is stored in place
  // of the previous one. The result tells what was read; `error` is set (and nothing
  // stored) when the file cannot be read, is not a vCard file or holds no contact.
  static VCardResult Import(const std::string& path);
  // Opens the file chooser after this frame; false (nothing posted) when this machine
  // has no display for it.
  static bool Choose();
  // The file chooser itself (posted by Choose): runs the dialog, imports the file.
  static void RunChooser();
};
