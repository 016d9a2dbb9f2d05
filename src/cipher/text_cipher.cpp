/*
 * Holds the shared cipher object; creating again replaces it with an unkeyed one.
 */
#include "cipher/text_cipher.h"

std::unique_ptr<StreamCipher> text_cipher;

void CreateTextCipher() {
  text_cipher = std::make_unique<StreamCipher>();
}

void DestroyTextCipher() {
  if (text_cipher) {
    text_cipher->Destroy();
    text_cipher.reset();
  }
}
