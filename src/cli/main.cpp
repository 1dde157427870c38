// lanvira-admin: the installer's and operator's command-line tool.
#include <QCoreApplication>
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return 0;
}
