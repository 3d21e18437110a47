// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/errno_text.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace sys {

std::string DescribeErrno(int error) {
  switch (error) {
    case ENOENT: return "fichier ou périphérique introuvable";
    case EACCES: return "accès refusé";
    case EPERM: return "opération non permise";
    case EISDIR: return "c'est un dossier, pas un fichier";
    case ENOTDIR: return "un élément du chemin n'est pas un dossier";
    case EROFS: return "système de fichiers en lecture seule";
    case ENOSPC: return "plus de place sur le disque";
    case EDQUOT: return "quota de disque dépassé";
    case EIO: return "erreur d'entrée-sortie";
    case ENODEV: return "aucun périphérique derrière ce nom";
    case ENXIO: return "périphérique absent ou non configuré";
    case EBUSY: return "périphérique occupé par un autre programme";
    case ENOSYS: return "fonction absente de ce noyau";
    case ELOOP: return "trop de liens symboliques";
    case ENAMETOOLONG: return "nom de fichier trop long";
    case EMFILE:
    case ENFILE: return "trop de fichiers ouverts";
    case ENOMEM: return "mémoire insuffisante";
    case EINVAL: return "argument invalide";
    case ENOTTY: return "ce n'est pas un port parallèle";
    case EPIPE: return "le programme qui lisait ce tube s'est arrêté";
    case EBADF: return "descripteur de fichier fermé";
    case EFBIG: return "fichier trop grand pour les limites de ce système";
    case EADDRINUSE: return "adresse déjà prise par un autre programme";
    case EADDRNOTAVAIL: return "adresse qui n'est pas celle de cette machine";
    default: return "erreur système " + std::to_string(error);
  }
}

namespace {

bool Exists(const std::filesystem::path& path) {
  std::error_code unknown;
  return std::filesystem::exists(path, unknown);
}

}  // namespace

std::string DescribeErrnoOn(std::string_view path, int error) {
  if (error != ENOENT || path.empty()) return DescribeErrno(error);
  std::error_code unknown;
  std::filesystem::path folder = std::filesystem::absolute(path, unknown).parent_path();
  if (folder.empty() || Exists(folder)) return DescribeErrno(error);
  while (folder.has_relative_path() && !Exists(folder.parent_path())) folder = folder.parent_path();
  return "dossier " + folder.string() + " introuvable";
}

}  // namespace sys
