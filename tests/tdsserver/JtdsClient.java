// Runs a fixed list of steps through jTDS on one connection and prints one line for each:
// "step NAME: RESULT", or "refused: NUMBER STATE MESSAGE" when the server refuses the login,
// "failed NAME: NUMBER STATE MESSAGE" when a step fails. The Python test compiles and runs it
// and checks the lines.
//   java -cp CLASSES:jtds.jar JtdsClient PORT PASSWORD
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;

public class JtdsClient {
    public static void main(String[] arguments) throws Exception {
        Class.forName("net.sourceforge.jtds.jdbc.Driver");
        String url = "jdbc:jtds:sqlserver://127.0.0.1:" + arguments[0]
                + "/quill;ssl=require;loginTimeout=20;socketTimeout=60";
        Connection connection;
        try {
            connection = DriverManager.getConnection(url, "sa", arguments[1]);
        } catch (SQLException error) {
            System.out.println("refused: " + described(error));
            return;
        }
        String step = "";
        try {
            step = "select";
            System.out.println("step select: " + single(connection, "SELECT N'中文𝄞'"));
            step = "insert";
            PreparedStatement insert =
                connection.prepareStatement("INSERT INTO Note (Title) VALUES (?)");
            insert.setString(1, "标题𝄞");
            System.out.println("step insert: " + insert.executeUpdate());
            step = "read";
            System.out.println("step read: " + single(connection, "SELECT Title FROM Note"));
            step = "identity";
            System.out.println("step identity: " + single(connection, "SELECT @@IDENTITY"));
        } catch (SQLException error) {
            System.out.println("failed " + step + ": " + described(error));
        }
        connection.close();
    }

    private static String single(Connection connection, String sql) throws SQLException {
        try (Statement statement = connection.createStatement();
             ResultSet rows = statement.executeQuery(sql)) {
            rows.next();
            return rows.getString(1);
        }
    }

    private static String described(SQLException error) {
        return error.getErrorCode() + " " + error.getSQLState() + " " + error.getMessage();
    }
}
