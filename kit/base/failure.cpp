// Mapping operating-system failures onto the kit's error numbers.
#include "tamarack/base/failure.h"

#include <cerrno>
#include <new>

namespace tamarack {

int ErrorNumberForErrno(int e) {
  switch (e) {
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return err::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case EIO:
      return err::kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return err::kDeviceUnavailable;
    case EEXIST:
      return err::kFileAlreadyExists;
    case EBADF:
      return err::kBadFileNumber;
    case ENAMETOOLONG:
    case EINVAL:
      return err::kBadFileName;
    case ETIMEDOUT:
      return err::kDeviceTimeout;
    case ENOMEM:
      return err::kOutOfMemory;
    // Here the path may well exist: it is a directory, is busy or loops through links, or the
    // descriptors have run out.
    case EISDIR:
    case EBUSY:
    case ELOOP:
    case EMFILE:
    case ENFILE:
      return err::kPathFileAccessError;
    // An unlisted value is reported like EIO, so the caller gets a kit number for every errno.
    default:
      return err::kDeviceIoError;
  }
}

int ErrorNumberFor(const std::error_code& ec) {
  // Only these two categories carry errno values; a number from another one, such as iostream's,
  // would be misread by the switch.
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return ErrorNumberForErrno(ec.value());
  }
  return err::kDeviceIoError;
}

// Rethrows the stored exception so that the catch clauses can sort it by type. A RunTimeFailure
// keeps the number it was thrown with. `e` must hold an exception, since rethrowing a null pointer
// is undefined.
int CurrentErrorNumber(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const RunTimeFailure& f) {
    return f.errNum;
  } catch (const std::system_error& s) {
    return ErrorNumberFor(s.code());
  } catch (const std::bad_alloc&) {
    return err::kOutOfMemory;
  } catch (const std::out_of_range&) {
    return err::kSubscriptOutOfRange;
  } catch (...) {
    return err::kIllegalFunctionCall;
  }
}

}  // namespace tamarack
