// An outside program built against the installed library.
#include <zubcprt.h>

int main() {
    const unsigned short wide[] = {'a', 'b', 0};
    return zub::char_traits<char>::length("abc") == 3 &&
                   zub::char_traits<unsigned short>::length(wide) == 2
               ? 0
               : 1;
}
