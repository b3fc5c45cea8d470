"""The three web servers the package ships a snippet for, each started by the package test as its
own foreground process on a loopback port with a configuration generated into the test's
directory and the package's own snippet enabled the way its README says: Apache with mod_cgid
(`a2enconf formgate`, run on a configuration directory of the test's own), nginx with fcgiwrap
(`include snippets/formgate.conf`, fcgiwrap on a socket in a directory owned by the web server's
user, reached through a link, as README describes for a system without systemd), and lighttpd
(`lighty-enable-mod formgate`, its link made as that command makes it). Never a system service;
each is stopped by its process id.

As root every server runs formgate as www-data, which finds its settings through a link in its
own directory (the package test makes it: a machine's own /etc/QUILPT.ini comes before PATH).
"""
import os
import pwd
import shutil
import subprocess
from pathlib import Path

AS_ROOT = os.geteuid() == 0
WEB_USER = "www-data"


def sbin(name: str) -> str | None:
    return shutil.which(name, path=os.pathsep.join([os.environ.get("PATH", ""), "/usr/sbin", "/sbin"]))


def give_to_web_user(path: Path) -> None:
    if AS_ROOT:
        shutil.chown(path, WEB_USER, WEB_USER)


def as_web_user():
    """preexec_fn: the child becomes www-data (as root), and dies with the test."""
    from stack import die_with_parent  # noqa: E402 (the e2e directory is on the path)
    die_with_parent()
    if AS_ROOT:
        user = pwd.getpwnam(WEB_USER)
        os.initgroups(WEB_USER, user.pw_gid)
        os.setgid(user.pw_gid)
        os.setuid(user.pw_uid)


def snippet(root: Path, path: str) -> str:
    """The package's snippet with its paths moved into the scratch root."""
    return (root / path).read_text().replace("/usr/lib/cgi-bin/", f"{root}/usr/lib/cgi-bin/")


class WebServer:
    name = ""
    program = ""

    def __init__(self, root: Path, work: Path, port: int):
        self.root, self.port = root, port
        self.dir = work / self.name
        self.dir.mkdir()
        self.path_for_formgate = "/usr/bin:/bin"
        self.processes: list[subprocess.Popen] = []

    def missing(self) -> str | None:
        return None if sbin(self.program) else self.program

    def error_log(self) -> Path:
        return self.dir / "error.log"

    def start(self) -> list[subprocess.Popen]:
        raise NotImplementedError


class Lighttpd(WebServer):
    name, program = "lighttpd", "lighttpd"

    def start(self):
        give_to_web_user(self.dir)  # lighttpd opens its log after it has become www-data
        (self.dir / "conf-available").mkdir()
        (self.dir / "conf-enabled").mkdir()
        (self.dir / "conf-available/10-formgate.conf").write_text(
            snippet(self.root, "etc/lighttpd/conf-available/10-formgate.conf"))
        # What lighty-enable-mod formgate does in /etc/lighttpd.
        (self.dir / "conf-enabled/10-formgate.conf").symlink_to("../conf-available/10-formgate.conf")
        user = f'server.username = "{WEB_USER}"\nserver.groupname = "{WEB_USER}"\n' if AS_ROOT else ""
        config = self.dir / "lighttpd.conf"
        config.write_text(f"""\
server.modules = ("mod_setenv")
server.bind = "127.0.0.1"
server.port = {self.port}
server.document-root = "{self.root}/usr/share/formgate/samples"
server.errorlog = "{self.error_log()}"
mimetype.assign = (".html" => "text/html")
{user}setenv.add-environment = ("PATH" => "{self.path_for_formgate}")
include "{self.dir}/conf-enabled/*.conf"
""")
        from stack import die_with_parent  # noqa: E402
        return [subprocess.Popen([sbin("lighttpd"), "-D", "-f", str(config)], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)]


class Apache(WebServer):
    name, program = "apache", "apache2"
    MODULES = ("mpm_event", "authz_core", "alias", "cgid", "mime", "env")

    def missing(self):
        if not sbin("apache2") or not sbin("a2enconf"):
            return "apache2"
        return None

    def start(self):
        for d in ("conf-available", "conf-enabled", "state", "run"):
            (self.dir / d).mkdir()
        (self.dir / "envvars").write_text("")
        (self.dir / "conf-available/formgate.conf").write_text(
            snippet(self.root, "etc/apache2/conf-available/formgate.conf"))
        # a2enconf formgate, on this configuration directory instead of /etc/apache2.
        env = {**os.environ, "APACHE_CONFDIR": str(self.dir), "APACHE_STATE_DIRECTORY": str(self.dir / "state")}
        subprocess.run([sbin("a2enconf"), "-q", "formgate"], check=True, env=env, stdout=subprocess.DEVNULL)
        modules = "\n".join(f"LoadModule {m}_module /usr/lib/apache2/modules/mod_{m}.so" for m in self.MODULES)
        user = f"User {WEB_USER}\nGroup {WEB_USER}\n" if AS_ROOT else ""
        config = self.dir / "apache2.conf"
        config.write_text(f"""\
ServerRoot "{self.dir}"
ServerName 127.0.0.1
Listen 127.0.0.1:{self.port}
PidFile "{self.dir}/run/apache2.pid"
DefaultRuntimeDir "{self.dir}/run"
Mutex file:{self.dir}/run default
ErrorLog "{self.error_log()}"
LogLevel warn
{modules}
{user}ScriptSock "{self.dir}/run/cgid.sock"
TypesConfig /dev/null
AddType text/html .html
SetEnv PATH "{self.path_for_formgate}"
DocumentRoot "{self.root}/usr/share/formgate/samples"
<Directory "{self.root}/usr/share/formgate/samples">
    Require all granted
</Directory>
IncludeOptional "{self.dir}/conf-enabled/*.conf"
""")
        if AS_ROOT:  # the children write the cgid socket and the log as www-data
            shutil.chown(self.dir / "run", WEB_USER, WEB_USER)
        from stack import die_with_parent  # noqa: E402
        return [subprocess.Popen([sbin("apache2"), "-f", str(config), "-DFOREGROUND"], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent,
                                 env={"PATH": "/usr/sbin:/usr/bin:/bin", "LANG": "C"})]


# nginx's own fastcgi_params, and the PATH that the scratch root needs.
FASTCGI_PARAMS = """\
fastcgi_param QUERY_STRING $query_string;
fastcgi_param REQUEST_METHOD $request_method;
fastcgi_param CONTENT_TYPE $content_type;
fastcgi_param CONTENT_LENGTH $content_length;
fastcgi_param SCRIPT_NAME $fastcgi_script_name;
fastcgi_param REQUEST_URI $request_uri;
fastcgi_param DOCUMENT_URI $document_uri;
fastcgi_param DOCUMENT_ROOT $document_root;
fastcgi_param SERVER_PROTOCOL $server_protocol;
fastcgi_param REQUEST_SCHEME $scheme;
fastcgi_param GATEWAY_INTERFACE CGI/1.1;
fastcgi_param SERVER_SOFTWARE nginx/$nginx_version;
fastcgi_param REMOTE_ADDR $remote_addr;
fastcgi_param REMOTE_PORT $remote_port;
fastcgi_param SERVER_ADDR $server_addr;
fastcgi_param SERVER_PORT $server_port;
fastcgi_param SERVER_NAME $server_name;
fastcgi_param REDIRECT_STATUS 200;
"""


class Nginx(WebServer):
    name, program = "nginx", "nginx"

    def missing(self):
        absent = [p for p in ("nginx", "fcgiwrap") if not sbin(p)]
        return ", ".join(absent) or None

    def start(self):
        (self.dir / "snippets").mkdir()
        # fcgiwrap without systemd: a socket directory owned by the web server's user, and the
        # snippet's socket path a link into it.
        sockets = self.dir / "fcgiwrap"
        sockets.mkdir()
        give_to_web_user(sockets)
        socket = sockets / "socket"
        (self.dir / "fcgiwrap.socket").symlink_to("fcgiwrap/socket")
        text = snippet(self.root, "etc/nginx/snippets/formgate.conf")
        (self.dir / "snippets/formgate.conf").write_text(
            text.replace("unix:/run/fcgiwrap.socket", f"unix:{self.dir}/fcgiwrap.socket"))
        (self.dir / "fastcgi_params").write_text(FASTCGI_PARAMS + f"fastcgi_param PATH {self.path_for_formgate};\n")
        for d in ("body", "fastcgi", "proxy", "uwsgi", "scgi"):
            (self.dir / d).mkdir()
            give_to_web_user(self.dir / d)
        user = f"user {WEB_USER};\n" if AS_ROOT else ""
        config = self.dir / "nginx.conf"
        config.write_text(f"""\
daemon off;
{user}pid {self.dir}/nginx.pid;
error_log {self.error_log()};
events {{}}
http {{
    access_log off;
    client_body_temp_path {self.dir}/body;
    fastcgi_temp_path {self.dir}/fastcgi;
    proxy_temp_path {self.dir}/proxy;
    uwsgi_temp_path {self.dir}/uwsgi;
    scgi_temp_path {self.dir}/scgi;
    types {{ text/html html; }}
    server {{
        listen 127.0.0.1:{self.port};
        root {self.root}/usr/share/formgate/samples;
        include snippets/formgate.conf;
    }}
}}
""")
        fcgiwrap = subprocess.Popen([sbin("fcgiwrap"), "-s", f"unix:{socket}"], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=open(self.dir / "fcgiwrap.log", "wb"),
                                    preexec_fn=as_web_user)
        from stack import die_with_parent  # noqa: E402
        web = subprocess.Popen([sbin("nginx"), "-p", str(self.dir), "-c", str(config), "-e", str(self.error_log())],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=die_with_parent)
        return [fcgiwrap, web]


SERVERS = (Lighttpd, Apache, Nginx)
